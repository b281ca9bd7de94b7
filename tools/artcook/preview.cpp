/*
 * Draws the frames onto one sheet and saves it as PNG. packAtlas picks the positions, then each
 * frame gets a checkerboard patch and is blended over it. The sheet is freed on every return,
 * while the frames stay the caller's.
 */
#include "tools/artcook/preview.h"

#include <SDL_image.h>

#include <memory>

#include "tools/artcook/pack.h"

namespace artcook {
namespace {

constexpr int kGap = 16;
constexpr int kChecker = 8;

void fillChecker(SDL_Surface* sheet, const SDL_Rect& area) {
  const Uint32 light = SDL_MapRGB(sheet->format, 0xd8, 0xd8, 0xd8);
  const Uint32 dark = SDL_MapRGB(sheet->format, 0xa8, 0xa8, 0xa8);
  for (int y = 0; y < area.h; y += kChecker) {
    for (int x = 0; x < area.w; x += kChecker) {
      // Cells are cut at the area's edge so the pattern stays under its frame: a width of 20 gives
      // cells of 8, 8 and 4.
      SDL_Rect cell{area.x + x, area.y + y, SDL_min(kChecker, area.w - x), SDL_min(kChecker, area.h - y)};
      SDL_FillRect(sheet, &cell, ((x + y) / kChecker) % 2 ? dark : light);
    }
  }
}

}  // namespace

bool writePreview(const std::vector<SDL_Surface*>& frames, const std::filesystem::path& file, std::string* error) {
  std::vector<PackSize> sizes;
  for (SDL_Surface* f : frames) sizes.push_back({f->w, f->h});
  const std::optional<PackLayout> layout = packAtlas(sizes, kGap, 8192);
  if (!layout) {
    *error = file.string() + ": the frames do not fit on one preview sheet";
    return false;
  }
  // The packer only spaces frames from each other, so the outer margin is added here: a layout 100
  // wide makes a sheet 132 wide.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> sheet(
      SDL_CreateRGBSurfaceWithFormat(0, layout->width + 2 * kGap, layout->height + 2 * kGap, 32,
                                     SDL_PIXELFORMAT_ARGB8888),
      &SDL_FreeSurface);
  if (!sheet) {
    *error = file.string() + ": cannot make the preview sheet: " + SDL_GetError();
    return false;
  }
  SDL_FillRect(sheet.get(), nullptr, SDL_MapRGB(sheet->format, 0x3c, 0x46, 0x50));
  for (size_t i = 0; i < frames.size(); ++i) {
    const PackRect& r = layout->rects[i];
    SDL_Rect at{r.x + kGap, r.y + kGap, r.w, r.h};
    fillChecker(sheet.get(), at);
    // This changes the caller's surface and is not undone afterwards.
    SDL_SetSurfaceBlendMode(frames[i], SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(frames[i], nullptr, sheet.get(), &at);
  }
  if (IMG_SavePNG(sheet.get(), file.string().c_str()) != 0) {
    *error = file.string() + ": cannot write: " + SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace artcook
