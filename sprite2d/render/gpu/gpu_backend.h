#pragma once
// A GPU's renderer: it samples, turns and blends at no cost to the CPU, so
// pieces go to SDL as they are, placed at fractions of a pixel, filtered
// linearly, and the whole output is cleared each frame (a GPU's buffer holds
// nothing after a present).
#include "sprite2d/render/backend.h"

namespace s2d {

class GpuBackend final : public Backend {
 public:
  explicit GpuBackend(SDL_Renderer* sdl) : Backend(sdl) {}
  const char* name() const override { return "gpu"; }
  bool keepsPictures() const override { return false; }
  bool snaps() const override { return false; }
  bool copy(const Quad& q, const SDL_Rect& src, const SDL_FRect& dst, int order) override;
  bool fill(const SDL_FRect& r, SDL_Color colour, bool blend, const SDL_Rect& clip, int order) override;

 protected:
  SDL_ScaleMode sampling() const override { return SDL_ScaleModeLinear; }
  bool clearsEveryFrame() const override { return true; }
};

}  // namespace s2d
