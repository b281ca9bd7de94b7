// make_creatives: rasterises the test creatives (SVG) into PNGs at their own
// size, at build time. Run by the build (cmake/testserver.cmake).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

// Stops at the first creative that can't be read or written and returns 1, which lets a build step
// fail.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_creatives SRC_DIR OUT_DIR\n");
    return 2;
  }
  fs::path src = argv[1], out = argv[2];
  std::error_code ec;
  fs::create_directories(out, ec);
  int made = 0;
  for (const auto& entry : fs::directory_iterator(src, ec)) {
    if (entry.path().extension() != ".svg") continue;
    SDL_Surface* s = IMG_Load(entry.path().c_str());
    if (!s) {
      std::fprintf(stderr, "make_creatives: %s: %s\n", entry.path().c_str(), IMG_GetError());
      return 1;
    }
    // Only the extension changes: banner.svg becomes OUT_DIR/banner.png.
    fs::path png = out / (entry.path().stem().string() + ".png");
    if (IMG_SavePNG(s, png.c_str()) != 0) {
      std::fprintf(stderr, "make_creatives: can't write %s: %s\n", png.c_str(), IMG_GetError());
      SDL_FreeSurface(s);
      return 1;
    }
    SDL_FreeSurface(s);
    ++made;
  }
  // `ec` now holds the outcome of walking the source folder, not of creating the output folder,
  // whose failure shows up when a PNG is saved. A folder without any SVG also counts as an error.
  if (ec || made == 0) {
    std::fprintf(stderr, "make_creatives: no SVG creatives in %s\n", src.c_str());
    return 1;
  }
  return 0;
}
