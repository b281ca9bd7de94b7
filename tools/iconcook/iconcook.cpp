// iconcook: draws the game's icon SVG at the sizes desktops look for
// (OUT_DIR/hicolor/<n>x<n>/apps/NAME.png) and as the window's own icon
// (OUT_DIR/window_icon.bin, read by app/window_icon.cpp). Run by the build
// (cmake/install.cmake).
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/window_icon.h"

namespace fs = std::filesystem;

namespace {

// Must include app::kWindowIconSize: window_icon.bin is written only on the pass of the loop in
// main whose size equals it.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// Returns a new surface that the caller frees, or null when the SVG can't be loaded or converted.
SDL_Surface* draw(const std::string& svg, int size) {
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  // The loader keeps the drawing's proportions, so a 2:1 SVG asked for at 64 comes out 64x32; main
  // checks both sides for that. It also leaves the stream open, hence the close below.
  SDL_Surface* raw = rw ? IMG_LoadSizedSVG_RW(rw, size, size) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!raw) return nullptr;
  // One packed 32-bit value per pixel, which main relies on when it reads the pixels as uint32_t.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  return argb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: iconcook ICON.svg NAME OUT_DIR\n", stderr);
    return 2;
  }
  const fs::path out = argv[3];
  const std::string name = argv[2];
  std::ifstream in(argv[1], std::ios::binary);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading through the buffer iterators leaves the stream's flags alone, so this catches a file
  // that failed to open. An empty one gets past here and stops at the first draw.
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "iconcook: can't read %s\n", argv[1]);
    return 1;
  }
  for (int size : kSizes) {
    SDL_Surface* s = draw(svg, size);
    if (!s || s->w != size || s->h != size) {
      std::fprintf(stderr, "iconcook: can't draw %s at %d px: %s\n", argv[1], size, s ? "not square" : IMG_GetError());
      return 1;
    }
    const fs::path dir = out / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path file = dir / (name + ".png");
    if (ec || IMG_SavePNG(s, file.c_str()) != 0) {
      std::fprintf(stderr, "iconcook: can't write %s\n", file.c_str());
      return 1;
    }
    if (size == app::kWindowIconSize) {
      const std::string bytes = app::encodeWindowIcon(static_cast<const uint32_t*>(s->pixels), size, s->pitch);
      // OUT_DIR exists by now, since create_directories made it along with this size's folder.
      std::ofstream icon(out / "window_icon.bin", std::ios::binary | std::ios::trunc);
      icon.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!icon.good()) {
        std::fprintf(stderr, "iconcook: can't write %s\n", (out / "window_icon.bin").c_str());
        return 1;
      }
    }
    SDL_FreeSurface(s);
  }
  return 0;
}
