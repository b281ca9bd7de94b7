#include <csignal>
#include <iostream>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/runner.h"
#include "engine/platform/sdl/big_blocks.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with EFBIG, which the writers
  // report as they report a full disk (and remove their temporary), instead
  // of the signal ending the game.
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef __GLIBC__
  // Decoded atlases are megabytes each and short-lived. glibc would raise its
  // mmap threshold after the first is freed and keep the later ones on the
  // heap, holding their memory after they are gone; a fixed threshold gives
  // each one back at once (about 6 MB less at the peak of a cold start).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  // Before SDL makes its first surface: the first frame's textures then fault
  // in as a few huge pages rather than a thousand small ones.
  eng::useBigBlocksForSdl();
  std::ios::sync_with_stdio(false);
  return app::runMain(argc, argv, std::cout, std::cerr);
}
