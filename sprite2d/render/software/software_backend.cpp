#include "sprite2d/render/software/software_backend.h"

#include <algorithm>
#include <cmath>

#include "sprite2d/render/quad.h"
#include "sprite2d/render/software/rects.h"
#ifdef __EMSCRIPTEN__
#include "sprite2d/render/software/web/canvas.h"
#endif

namespace s2d {

namespace {

constexpr int kLeastCover = 32 * 32;  // pixels: smaller covers would only cut drawings into slivers

// Turning is four times dearer with linear filtering, but a scaled copy is
// both smoother and cheaper with it. A copy at its own size looks the same
// either way.
void chooseFilter(const Quad& q, SDL_Texture* texture) {
  SDL_ScaleMode want;
  if (q.angle != 0)
    want = SDL_ScaleModeNearest;
  else if (std::lround(q.width) != q.source.w || std::lround(q.height) != q.source.h)
    want = SDL_ScaleModeLinear;
  else
    return;
  SDL_ScaleMode have;
  SDL_GetTextureScaleMode(texture, &have);
  if (have != want) SDL_SetTextureScaleMode(texture, want);
}

// The quad's pixels where they are in memory: its picture's, or its
// texture's when that is a streaming one.
DirectCopy::Source pixelsOf(const Quad& q) {
  if (!q.texture && q.picture) return {q.picture->pixels, q.picture->w * 4, q.picture->w, q.picture->h};
  return DirectCopy::of(q.texture);
}

}  // namespace

Uint32* SoftwareBackend::memoryOf(SDL_Texture* t, int* pitch) const {
  const DirectCopy::Source s = DirectCopy::of(t);
  *pitch = s.pitch;
  return const_cast<Uint32*>(s.pixels);
}

void SoftwareBackend::beginFrame(int width, int height) {
  covers_.clear();
  inOrder_ = true;
  covering_ = leaveOut_;
  direct_ = paths_.directFills || paths_.directCopies ? directSurface(width, height) : nullptr;
}

SDL_Surface* SoftwareBackend::directSurface(int width, int height) const {
  SDL_Surface* s = surface_;
  if (!s)
    if (SDL_Window* window = SDL_RenderGetWindow(sdl_)) s = SDL_GetWindowSurface(window);
  // Only while SDL draws into it pixel for pixel: its own target, unscaled, unmoved.
  if (!s || s->w != width || s->h != height || SDL_GetRenderTarget(sdl_)) return nullptr;
  float sx = 0, sy = 0;
  SDL_RenderGetScale(sdl_, &sx, &sy);
  SDL_Rect viewport;
  SDL_RenderGetViewport(sdl_, &viewport);
  if (sx != 1 || sy != 1 || viewport.x != 0 || viewport.y != 0) return nullptr;
  return s;
}

void SoftwareBackend::present() {
#ifdef __EMSCRIPTEN__
  if (SDL_Window* window = surface_ ? nullptr : SDL_RenderGetWindow(sdl_)) {
    SDL_RenderFlush(sdl_);  // what is queued is drawn first
    if (putIntoCanvas(SDL_GetWindowSurface(window))) return;
  }
#endif
  Backend::present();
}

// What is drawn straight into the surface takes its look from the quad:
// a texture's mods and filter are set only when SDL draws it.
void SoftwareBackend::prepare(const Quad&) const {}

SDL_Texture* SoftwareBackend::sdlLook(const Quad& q, SDL_Texture* texture) const {
  const bool own = !texture;
  if (own) texture = textureOf(q);
  if (!texture) return nullptr;
  applyLook(texture, q.color, q.opaque);
  if (own) chooseFilter(q, texture);
  return texture;
}

void SoftwareBackend::noteCopy(const Quad& q, const SDL_Rect& src, const SDL_Rect& out, const SDL_Rect& clip,
                               int order) {
  // Opaque only at full alpha; a tint keeps it so.
  if (!covering_ || colourByte(q.color.a) != 255 || src.w <= 0 || src.h <= 0) return;
  SDL_Rect core = q.opaque ? src : q.core, c;
  if (core.w <= 0 || core.h <= 0 || !meet(core, src, c)) return;
  // Scaled, an edge pixel mixes with its neighbours outside the core: keep
  // in from it by more than one source pixel's width.
  const bool scaled = out.w != src.w || out.h != src.h;
  const double sx = static_cast<double>(out.w) / src.w, sy = static_cast<double>(out.h) / src.h;
  const int margin = scaled ? 1 + static_cast<int>(std::ceil(std::max(sx, sy))) : 0;
  const int x0 = out.x + static_cast<int>(std::ceil((c.x - src.x) * sx)) + margin;
  const int x1 = out.x + static_cast<int>(std::floor((c.x + c.w - src.x) * sx)) - margin;
  const int y0 = out.y + static_cast<int>(std::ceil((c.y - src.y) * sy)) + margin;
  const int y1 = out.y + static_cast<int>(std::floor((c.y + c.h - src.y) * sy)) - margin;
  SDL_Rect cover{x0, y0, x1 - x0, y1 - y0}, seen;
  if (cover.w <= 0 || cover.h <= 0 || !meet(cover, clip, seen) || seen.w * seen.h < kLeastCover) return;
  addCover(seen, order);
}

void SoftwareBackend::addCover(const SDL_Rect& r, int order) {
  inOrder_ = inOrder_ && (covers_.empty() || covers_.back().order <= order);
  covers_.push_back({r, order});
}

void SoftwareBackend::noteFill(const SDL_Rect& r, const SDL_Rect& clip, int order) {
  SDL_Rect area;
  if (covering_ && meet(r, clip, area) && area.w * area.h >= kLeastCover)
    addCover(area, order);
}

bool SoftwareBackend::hides(const SDL_Rect& box, int order) const {
  SDL_Rect pieces[kMostPieces];
  return covering_ && visiblePieces(box, order, pieces) == 0;
}

bool SoftwareBackend::copy(const Quad& q, const SDL_Rect& src, const SDL_FRect& dst, int order) {
  const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
  const SDL_Rect out{static_cast<int>(dst.x), static_cast<int>(dst.y), w, h};  // whole pixels
  if (paths_.scaledCopies && (w != src.w || h != src.h)) {
    if (ScaledCopies::Stretched copy = copies_.get(sdl_, textureOf(q), src, w, h); copy.texture) {
      const DirectCopy::Source pixels{copy.pixels, copy.pitch, copy.source.w, copy.source.h};
      if (covering_) return copyVisible(q, copy.texture, pixels, copy.source, out, order);
      copyOne(q, copy.texture, pixels, copy.source, out);
      return true;
    }
  }
  // nullptr: the quad's own texture, made only if SDL draws it.
  const DirectCopy::Source pixels = pixelsOf(q);
  if (covering_) return copyVisible(q, nullptr, pixels, src, out, order);
  if (w == src.w && h == src.h) {
    copyOne(q, nullptr, pixels, src, out);
  } else if (SDL_Texture* t = sdlLook(q, nullptr)) {
    SDL_RenderCopyF(sdl_, t, &src, &dst);
  }
  return true;
}

namespace {
DirectCopy::Look lookOf(const Quad& q) {
  const Uint8 a = colourByte(q.color.a);
  return {colourByte(q.color.r), colourByte(q.color.g), colourByte(q.color.b), a, !(q.opaque && a == 255)};
}
}  // namespace

SDL_Rect SoftwareBackend::directClip() const {
  SDL_Rect clip{0, 0, direct_->w, direct_->h};
  if (SDL_RenderIsClipEnabled(sdl_)) SDL_RenderGetClipRect(sdl_, &clip);
  return clip;
}

void SoftwareBackend::copyOne(const Quad& q, SDL_Texture* texture, const DirectCopy::Source& pixels,
                              const SDL_Rect& src, const SDL_Rect& out) {
  if (direct_ && paths_.directCopies && pixels.pixels) {
    SDL_RenderFlush(sdl_);  // what is queued lies below
    if (copier_.copy(direct_, directClip(), pixels, src, out.x, out.y, lookOf(q))) return;
  }
  if (SDL_Texture* t = sdlLook(q, texture)) SDL_RenderCopy(sdl_, t, &src, &out);
}

void SoftwareBackend::copyTurned(const Quad& q, const SDL_Rect& src, const SDL_FRect& dst, SDL_FPoint centre, int flip) {
  if (direct_ && paths_.directCopies) {
    if (DirectCopy::Source pixels = pixelsOf(q); pixels.pixels) {
      SDL_RenderFlush(sdl_);
      if (copier_.turned(direct_, directClip(), pixels, src, dst, centre, -q.angle, flip, lookOf(q))) return;
    }
  }
  if (sdlLook(q, nullptr)) Backend::copyTurned(q, src, dst, centre, flip);
}

bool SoftwareBackend::fill(const SDL_FRect& r, SDL_Color colour, bool blend, const SDL_Rect& clip, int order) {
  const SDL_Rect whole{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h)};
  SDL_Rect pieces[kMostPieces], area;
  int count = -1;  // pieces to fill; -1: the whole of r
  if (covering_) {
    count = visiblePieces(whole, order, pieces);
    if (count == 0) return false;
  }
  if (blend && direct_ && paths_.directFills) {
    if (count < 0) pieces[0] = whole;
    SDL_RenderFlush(sdl_);  // what is queued lies below
    bool blended = true;
    for (int i = 0; i < std::max(count, 1) && blended; ++i)
      if (meet(pieces[i], clip, area)) blended = blends_.fill(direct_, area, colour);
    if (blended) return true;
    count = -1;  // a format the direct fill can't match draws nothing: SDL fills it all
  }
  SDL_SetRenderDrawBlendMode(sdl_, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl_, colour.r, colour.g, colour.b, colour.a);
  if (count < 0) {
    SDL_RenderFillRectF(sdl_, &r);
    return true;
  }
  for (int i = 0; i < count; ++i) SDL_RenderFillRect(sdl_, &pieces[i]);
  return true;
}

int SoftwareBackend::visiblePieces(const SDL_Rect& r, int order, SDL_Rect* out) const {
  int n = 1;
  out[0] = r;
  // Only covers drawn later hide anything; noted in drawing order, those are the last ones.
  auto later = covers_.begin();
  if (inOrder_)
    later = std::upper_bound(covers_.begin(), covers_.end(), order, [](int o, const Cover& c) { return o < c.order; });
  for (auto it = later; it != covers_.end(); ++it) {
    const Cover& c = *it;
    SDL_Rect x;
    // A cover clear of the whole drawing is clear of every piece of it.
    if (c.order <= order || !meet(r, c.rect, x)) continue;
    SDL_Rect next[kMostPieces];
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const SDL_Rect p = out[i];
      if (!meet(p, c.rect, x)) {
        if (m == kMostPieces) return -1;
        next[m++] = p;
        continue;
      }
      // What is left of p around x: the rows above and below, then the sides.
      SDL_Rect parts[4];
      int k = 0;
      if (x.y > p.y) parts[k++] = {p.x, p.y, p.w, x.y - p.y};
      if (x.y + x.h < p.y + p.h) parts[k++] = {p.x, x.y + x.h, p.w, p.y + p.h - (x.y + x.h)};
      if (x.x > p.x) parts[k++] = {p.x, x.y, x.x - p.x, x.h};
      if (x.x + x.w < p.x + p.w) parts[k++] = {x.x + x.w, x.y, p.x + p.w - (x.x + x.w), x.h};
      if (m + k > kMostPieces) return -1;
      for (int j = 0; j < k; ++j) next[m++] = parts[j];
    }
    std::copy(next, next + m, out);
    n = m;
    if (n == 0) return 0;
  }
  return n;
}

bool SoftwareBackend::copyVisible(const Quad& q, SDL_Texture* texture, const DirectCopy::Source& pixels,
                                  const SDL_Rect& src, const SDL_Rect& out, int order) {
  SDL_Rect pieces[kMostPieces];
  const bool whole = out.w == src.w && out.h == src.h;
  const int n = whole ? visiblePieces(out, order, pieces) : -1;
  if (n < 0) {
    if (whole) {
      copyOne(q, texture, pixels, src, out);
    } else if (SDL_Texture* t = sdlLook(q, texture)) {
      SDL_RenderCopy(sdl_, t, &src, &out);
    }
    return true;
  }
  for (int i = 0; i < n; ++i) {
    const SDL_Rect& p = pieces[i];
    const SDL_Rect from{src.x + p.x - out.x, src.y + p.y - out.y, p.w, p.h};
    copyOne(q, texture, pixels, from, p);
  }
  return n > 0;
}

}  // namespace s2d
