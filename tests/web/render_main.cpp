// The software renderer's byte-exact tests, built for the browser and run
// under node: the same drawing code as the page's, in WebAssembly SIMD, against
// SDL's own drawing. SDL's dummy video driver stands in for the canvas.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
