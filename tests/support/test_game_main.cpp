// The game with the runtime's diagnostic behaviour registered as well, for
// the tests that drive the runtime's own scenes through the command line.
#include <iostream>

#include "app/runner.h"
#include "tests/support/probe.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return app::runMain(argc, argv, std::cout, std::cerr, testing_support::registerProbe);
}
