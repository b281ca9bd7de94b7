/*
 * Hands pieces and fills straight to SDL, ignoring clip and order; both report true because
 * nothing is left out as hidden.
 */
#include "sprite2d/render/gpu/gpu_backend.h"

#include "sprite2d/render/quad.h"

namespace s2d {

bool GpuBackend::copy(const Quad& q, const SDL_Rect& src, const SDL_FRect& dst, int) {
  SDL_RenderCopyF(sdl_, textureOf(q), &src, &dst);
  return true;
}

bool GpuBackend::fill(const SDL_FRect& r, SDL_Color c, bool blend, const SDL_Rect&, int) {
  // Blend mode and colour persist in the renderer, so each fill sets both.
  SDL_SetRenderDrawBlendMode(sdl_, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRectF(sdl_, &r);
  return true;
}

}  // namespace s2d
