/*
 * Chooses the backend for an SDL renderer and holds the work both kinds share: making textures,
 * starting a frame and setting a quad's look. Drawing code reaches a quad's pixels through
 * textureOf, which turns a picture into a texture at first need and remembers the outcome in the
 * picture itself. The look is stored on the texture, so prepare has to run again before a draw
 * whose tint, alpha or opacity differs.
 */
#include "sprite2d/render/backend.h"

#include "engine/platform/sdl/big_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sprite2d/render/gpu/gpu_backend.h"
#include "sprite2d/render/quad.h"
#include "sprite2d/render/software/software_backend.h"

namespace s2d {

std::unique_ptr<Backend> Backend::open(SDL_Renderer* sdl, SDL_Surface* surface) {
  SDL_RendererInfo info{};
  // A failed query falls through to the GPU backend, which has no use for the surface.
  if (SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
    return std::make_unique<SoftwareBackend>(sdl, surface);
  return std::make_unique<GpuBackend>(sdl);
}

SDL_Texture* Backend::makeTexture(int w, int h, bool streaming) const {
  SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888,
                                     streaming ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
  if (t) adopt(t);
  return t;
}

void Backend::adopt(SDL_Texture* t) const {
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, sampling());
}

SDL_Texture* Backend::textureOf(const Quad& q) const {
  if (q.texture || !q.picture) return q.texture;
  const Picture& p = *q.picture;
  // Success and failure are both remembered, so a picture is uploaded once and a failure is
  // reported once.
  if (p.texture || p.failed) return p.texture;
  p.texture = makeTexture(p.w, p.h, true);
  void* pixels = nullptr;
  int pitch = 0;
  if (p.texture && SDL_LockTexture(p.texture, nullptr, &pixels, &pitch) == 0) {
    // Rows are copied singly because the texture's pitch may be wider than w * 4 bytes: the target
    // steps in bytes, the source in whole pixels.
    const size_t row = static_cast<size_t>(p.w) * 4;
    for (int y = 0; y < p.h; ++y)
      std::memcpy(static_cast<char*>(pixels) + static_cast<ptrdiff_t>(y) * pitch,
                  p.pixels + static_cast<ptrdiff_t>(y) * p.w, row);
    SDL_UnlockTexture(p.texture);
    // A texture whose pixels are plain rows in memory (the software
    // renderer's) holds the picture from now on: one copy of it, not two.
    int inPitch = 0;
    // Picture rows are read w pixels apart, so the texture's memory can stand in only when its
    // pitch is exactly that. The old pages are released before the pointer to them is replaced.
    if (Uint32* in = memoryOf(p.texture, &inPitch); in && inPitch == static_cast<int>(row)) {
      eng::releasePages(p.pixels, row * static_cast<size_t>(p.h));
      p.pixels = in;
    }
    return p.texture;
  }
  // The message is built before the texture is destroyed, while SDL's error still describes this
  // failure.
  if (report_)
    report_("Renderer: can't make a " + std::to_string(p.w) + " x " + std::to_string(p.h) +
            " texture of art: " + SDL_GetError());
  if (p.texture) SDL_DestroyTexture(p.texture);
  p.texture = nullptr;
  p.failed = true;
  return nullptr;
}

void Backend::prepareTarget(const SDL_Rect& view, bool letterboxed) {
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
  SDL_RenderSetClipRect(sdl_, nullptr);
  if (clearsEveryFrame() || letterboxed) SDL_RenderClear(sdl_);
  if (letterboxed) SDL_RenderSetClipRect(sdl_, &view);
}

void Backend::prepare(const Quad& q) const {
  if (SDL_Texture* t = textureOf(q)) applyLook(t, q.color, q.opaque);
}

void Backend::copyTurned(const Quad& q, const SDL_Rect& src, const SDL_FRect& dst, SDL_FPoint centre, int flip) {
  // SDL turns clockwise for positive angles, so the sign flip makes a quad's positive angle
  // counterclockwise.
  SDL_RenderCopyExF(sdl_, textureOf(q), &src, &dst, -q.angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

void applyLook(SDL_Texture* t, eng::Color c, bool opaque) {
  Uint8 r = colourByte(c.r), g = colourByte(c.g), b = colourByte(c.b), a = colourByte(c.a);
  Uint8 cr, cg, cb, ca;
  SDL_GetTextureColorMod(t, &cr, &cg, &cb);
  if (cr != r || cg != g || cb != b) SDL_SetTextureColorMod(t, r, g, b);
  SDL_GetTextureAlphaMod(t, &ca);
  if (ca != a) SDL_SetTextureAlphaMod(t, a);
  // The rounded alpha decides: 0.999 becomes 255 and still skips blending, 0.99 becomes 252 and
  // blends.
  SDL_BlendMode want = opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, have;
  SDL_GetTextureBlendMode(t, &have);
  if (have != want) SDL_SetTextureBlendMode(t, want);
}

// Clamping comes first so the cast can't wrap: 1.2 gives 255, and 0.5 gives 127.5, rounded to 128.
Uint8 colourByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace s2d
