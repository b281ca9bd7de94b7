#include <iostream>

#include "app/runner.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return app::runMain(argc, argv, std::cout, std::cerr);
}
