#include "sprite2d/render/quad.h"

#include <algorithm>
#include <cmath>

namespace s2d {

namespace {

constexpr float kStraight = 0.01f;  // degrees: closer to square than this draws unturned
constexpr float kSubPixel = 0.75f;  // pixels a corner may move for a turn to be left out
constexpr int kLeastCover = 32 * 32;  // pixels: smaller covers would only cut drawings into slivers

void applyLook(SDL_Texture* t, eng::Color c, bool opaque) {
  Uint8 r = colourByte(c.r), g = colourByte(c.g), b = colourByte(c.b), a = colourByte(c.a);
  Uint8 cr, cg, cb, ca;
  SDL_GetTextureColorMod(t, &cr, &cg, &cb);
  if (cr != r || cg != g || cb != b) SDL_SetTextureColorMod(t, r, g, b);
  SDL_GetTextureAlphaMod(t, &ca);
  if (ca != a) SDL_SetTextureAlphaMod(t, a);
  SDL_BlendMode want = opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, have;
  SDL_GetTextureBlendMode(t, &have);
  if (have != want) SDL_SetTextureBlendMode(t, want);
}

// The software renderer's costs decide its filtering: turning is four times
// dearer with linear filtering, but a scaled copy is both smoother and
// cheaper with it. A copy at its own size looks the same either way.
void chooseFilter(const Quad& q) {
  SDL_ScaleMode want;
  if (q.angle != 0)
    want = SDL_ScaleModeNearest;
  else if (std::lround(q.width) != q.source.w || std::lround(q.height) != q.source.h)
    want = SDL_ScaleModeLinear;
  else
    return;
  SDL_ScaleMode have;
  SDL_GetTextureScaleMode(q.texture, &have);
  if (have != want) SDL_SetTextureScaleMode(q.texture, want);
}

float normalise(float deg) {
  deg = std::fmod(deg, 360.0f);
  if (deg > 180) deg -= 360;
  if (deg <= -180) deg += 360;
  return deg;
}

// Splits [start, start + count) at whole numbers: each part is one repeat's share.
struct Span {
  float from, to;  // in repeats, within one whole repeat
  float at, len;   // where it lands, as fractions of the whole length
};
int spans(float start, float count, Span* out, int max) {
  int n = 0;
  float u = start, end = start + count;
  while (u < end - 1e-5f && n < max) {
    float cell = std::floor(u + 1e-6f);
    float next = std::min(end, cell + 1);
    out[n++] = {u - cell, next - cell, (u - start) / count, (next - u) / count};
    u = next;
  }
  return n;
}

}  // namespace

float foldHalfTurn(float angle, bool& mirrorX, bool& mirrorY) {
  angle = normalise(angle);
  if (std::fabs(std::fabs(angle) - 180) < kStraight) {
    mirrorX = !mirrorX;
    mirrorY = !mirrorY;
    return 0;
  }
  return std::fabs(angle) < kStraight ? 0 : angle;
}

void Painter::start(SDL_Renderer* renderer, SDL_Rect area, bool snapping) {
  sdl = renderer;
  clip = area;
  snap = snapping;
  copies = nullptr;
  surface = nullptr;
  blends = nullptr;
  covers = nullptr;
  order = drawn = turned = culled = hidden = 0;
  recording_ = measuring_ = false;
  recorded_.clear();
}

void Painter::draw(const Quad& q) {
  if (!recording_) {
    drawNow(q);
    return;
  }
  measuring_ = true;
  drawNow(q);
  measuring_ = false;
  recorded_.push_back({false, q, {}, {}, order});
}

void Painter::fill(float x, float y, float w, float h, eng::Color color) {
  if (!recording_) {
    fillNow(x, y, w, h, color);
    return;
  }
  measuring_ = true;
  fillNow(x, y, w, h, color);
  measuring_ = false;
  recorded_.push_back({true, {}, {x, y, w, h}, color, order});
}

void Painter::replay() {
  recording_ = false;
  for (const Recorded& r : recorded_) {
    order = r.order;
    if (r.isFill) fillNow(r.fill.x, r.fill.y, r.fill.w, r.fill.h, r.colour);
    else drawNow(r.quad);
  }
  recorded_.clear();
  order = 0;
}

void Painter::drawNow(Quad q) {
  if (!q.texture || q.width <= 0 || q.height <= 0 || q.color.a <= 0.002f) return;
  q.angle = foldHalfTurn(q.angle, q.mirrorX, q.mirrorY);
  float px = q.mirrorX ? 1 - q.pivotX : q.pivotX, py = q.mirrorY ? 1 - q.pivotY : q.pivotY;
  float rx = std::max(px, 1 - px) * q.width, ry = std::max(py, 1 - py) * q.height;
  float reach = std::sqrt(rx * rx + ry * ry);
  // A turn that moves no corner by a pixel is not worth the turned path (a
  // falling drop, a ball at the end of its swing).
  if (q.angle != 0 && reach * std::fabs(q.angle) * eng::kDegToRad < kSubPixel) q.angle = 0;
  // Skip what lies wholly outside, turned or not.
  if (q.angle == 0) reach = 0;
  float ex = q.angle == 0 ? 0 : reach, ey = ex;
  float x0 = q.at.x - px * q.width - ex, x1 = q.at.x + (1 - px) * q.width + ex;
  float y0 = q.at.y - py * q.height - ey, y1 = q.at.y + (1 - py) * q.height + ey;
  if (x1 < static_cast<float>(clip.x) || y1 < static_cast<float>(clip.y) || x0 > static_cast<float>(clip.x + clip.w) ||
      y0 > static_cast<float>(clip.y + clip.h)) {
    if (!measuring_) ++culled;
    return;
  }
  if (covers && !measuring_) {
    const int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
    const SDL_Rect box{left, top, static_cast<int>(std::ceil(x1)) - left, static_cast<int>(std::ceil(y1)) - top};
    SDL_Rect pieces[kMostPieces];
    if (visiblePieces(box, pieces) == 0) {
      ++hidden;
      return;
    }
  }
  if (!measuring_) {
    applyLook(q.texture, q.color, q.opaque);
    if (snap) chooseFilter(q);
    ++drawn;
    if (q.angle != 0) ++turned;
  }

  const float left = q.at.x - px * q.width, top = q.at.y - py * q.height;
  bool plain = q.tiling.x == 1 && q.tiling.y == 1 && q.offset.x == 0 && q.offset.y == 0;
  if (plain) {
    piece(q, q.source, left, top, q.width, q.height, true);
    return;
  }
  constexpr int kMax = 16;  // repeats drawn per axis at most
  Span us[kMax + 1], vs[kMax + 1];
  int nu = spans(q.offset.x, std::clamp(q.tiling.x, 0.01f, static_cast<float>(kMax)), us, kMax + 1);
  // Texture v runs up from the bottom, as offsets do.
  int nv = spans(q.offset.y, std::clamp(q.tiling.y, 0.01f, static_cast<float>(kMax)), vs, kMax + 1);
  const SDL_Rect& s = q.source;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      const Span &u = us[i], &v = vs[j];
      int sx0 = s.x + static_cast<int>(std::lround(u.from * static_cast<float>(s.w)));
      int sx1 = s.x + static_cast<int>(std::lround(u.to * static_cast<float>(s.w)));
      int sy0 = s.y + static_cast<int>(std::lround((1 - v.to) * static_cast<float>(s.h)));
      int sy1 = s.y + static_cast<int>(std::lround((1 - v.from) * static_cast<float>(s.h)));
      if (sx1 <= sx0 || sy1 <= sy0) continue;
      float dx = u.at * q.width, dw = u.len * q.width;
      float dy = (1 - v.at - v.len) * q.height, dh = v.len * q.height;
      if (q.mirrorX) dx = q.width - dx - dw;
      if (q.mirrorY) dy = q.height - dy - dh;
      piece(q, SDL_Rect{sx0, sy0, sx1 - sx0, sy1 - sy0}, left + dx, top + dy, dw, dh, false);
    }
}

void Painter::piece(const Quad& q, SDL_Rect src, float x, float y, float w, float h, bool whole) {
  int flip = (q.mirrorX ? SDL_FLIP_HORIZONTAL : 0) | (q.mirrorY ? SDL_FLIP_VERTICAL : 0);
  SDL_FRect dst{x, y, w, h};
  if (snap) {
    // A quad of a whole number of pixels keeps its size wherever it stands (so
    // a moving sprite stays an unscaled copy); anything else rounds its edges,
    // so that pieces and neighbouring backdrop tiles scaled to a window meet
    // without a hairline gap.
    float rx = std::round(x), ry = std::round(y);
    auto keeps = [whole](float size) { return whole && std::fabs(size - std::round(size)) < 1e-3f; };
    float rw = keeps(w) ? std::max(1.0f, std::round(w)) : std::round(x + w) - rx;
    float rh = keeps(h) ? std::max(1.0f, std::round(h)) : std::round(y + h) - ry;
    if (rw <= 0 || rh <= 0) return;
    dst = {rx, ry, rw, rh};
  }
  if (q.angle == 0 && flip == 0) {
    int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    const SDL_Rect out{static_cast<int>(dst.x), static_cast<int>(dst.y), w, h};  // whole pixels when snapping
    if (measuring_) {
      if (snap) noteCover(q, src, out);
      return;
    }
    if (copies && snap && (w != src.w || h != src.h)) {
      if (ScaledCopies::Stretched copy = copies->get(sdl, q.texture, src, w, h); copy.texture) {
        applyLook(copy.texture, q.color, q.opaque);
        if (covers) copyVisible(copy.texture, copy.source, out);
        else SDL_RenderCopyF(sdl, copy.texture, &copy.source, &dst);
        return;
      }
    }
    if (covers && snap) copyVisible(q.texture, src, out);
    else SDL_RenderCopyF(sdl, q.texture, &src, &dst);
    return;
  }
  if (measuring_) return;
  // Turned about the pivot, which lies at the same point for every piece.
  SDL_FPoint centre{q.at.x - dst.x, q.at.y - dst.y};
  SDL_RenderCopyExF(sdl, q.texture, &src, &dst, -q.angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

void Painter::fillNow(float x, float y, float w, float h, eng::Color c) {
  if (w <= 0 || h <= 0 || c.a <= 0.002f) return;
  bool blend = c.a < 0.998f;
  SDL_Color colour{colourByte(c.r), colourByte(c.g), colourByte(c.b), colourByte(c.a)};
  SDL_FRect r{x, y, w, h};
  SDL_Rect pieces[kMostPieces];
  int count = -1;  // pieces to fill; -1: the whole of r
  if (snap) {
    float rx = std::round(x), ry = std::round(y);
    r = {rx, ry, std::round(x + w) - rx, std::round(y + h) - ry};
    SDL_Rect whole{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h)}, area;
    if (measuring_) {
      if (!blend && SDL_IntersectRect(&whole, &clip, &area) && area.w * area.h >= kLeastCover)
        covers->push_back({area, order});
      return;
    }
    if (covers) {
      count = visiblePieces(whole, pieces);
      if (count == 0) {
        ++hidden;
        return;
      }
    }
    if (blend && surface && blends) {
      if (count < 0) pieces[0] = whole;
      SDL_RenderFlush(sdl);  // what is queued lies below
      bool blended = true;
      for (int i = 0; i < std::max(count, 1) && blended; ++i)
        if (SDL_IntersectRect(&pieces[i], &clip, &area)) blended = blends->fill(surface, area, colour);
      if (blended) return;
      count = -1;  // a format the direct fill can't match draws nothing: SDL fills it all
    }
  } else if (measuring_) {
    return;
  }
  SDL_SetRenderDrawBlendMode(sdl, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl, colour.r, colour.g, colour.b, colour.a);
  if (count < 0) {
    SDL_RenderFillRectF(sdl, &r);
    return;
  }
  for (int i = 0; i < count; ++i) SDL_RenderFillRect(sdl, &pieces[i]);
}

int Painter::visiblePieces(const SDL_Rect& r, SDL_Rect* out) const {
  int n = 1;
  out[0] = r;
  for (const Cover& c : *covers) {
    if (c.order <= order) continue;
    SDL_Rect next[kMostPieces];
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const SDL_Rect p = out[i];
      SDL_Rect x;
      if (!SDL_IntersectRect(&p, &c.rect, &x)) {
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

void Painter::noteCover(const Quad& q, const SDL_Rect& src, const SDL_Rect& out) {
  // Opaque only at full alpha; a tint keeps it so.
  if (!covers || colourByte(q.color.a) != 255 || src.w <= 0 || src.h <= 0) return;
  SDL_Rect core = q.opaque ? src : q.core, c;
  if (core.w <= 0 || core.h <= 0 || !SDL_IntersectRect(&core, &src, &c)) return;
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
  if (cover.w <= 0 || cover.h <= 0 || !SDL_IntersectRect(&cover, &clip, &seen) || seen.w * seen.h < kLeastCover) return;
  covers->push_back({seen, order});
}

void Painter::copyVisible(SDL_Texture* texture, const SDL_Rect& src, const SDL_Rect& out) {
  SDL_Rect pieces[kMostPieces];
  const int n = out.w == src.w && out.h == src.h ? visiblePieces(out, pieces) : -1;
  if (n < 0) {
    SDL_RenderCopy(sdl, texture, &src, &out);
    return;
  }
  if (n == 0) ++hidden;
  for (int i = 0; i < n; ++i) {
    const SDL_Rect& p = pieces[i];
    const SDL_Rect from{src.x + p.x - out.x, src.y + p.y - out.y, p.w, p.h};
    SDL_RenderCopy(sdl, texture, &from, &p);
  }
}

Uint8 colourByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace s2d
