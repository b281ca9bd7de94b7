#include "sprite2d/render/quad.h"

#include <algorithm>
#include <cmath>

namespace s2d {

namespace {

constexpr float kStraight = 0.01f;  // degrees: closer to square than this draws unturned
constexpr float kSubPixel = 0.75f;  // pixels a corner may move for a turn to be left out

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

void Painter::draw(Quad q) {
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
    ++culled;
    return;
  }
  applyLook(q.texture, q.color, q.opaque);
  if (snap) chooseFilter(q);
  ++drawn;
  if (q.angle != 0) ++turned;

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
    if (copies && snap && (w != src.w || h != src.h)) {
      if (ScaledCopies::Stretched copy = copies->get(sdl, q.texture, src, w, h); copy.texture) {
        applyLook(copy.texture, q.color, q.opaque);
        SDL_RenderCopyF(sdl, copy.texture, &copy.source, &dst);
        return;
      }
    }
    SDL_RenderCopyF(sdl, q.texture, &src, &dst);
    return;
  }
  // Turned about the pivot, which lies at the same point for every piece.
  SDL_FPoint centre{q.at.x - dst.x, q.at.y - dst.y};
  SDL_RenderCopyExF(sdl, q.texture, &src, &dst, -q.angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

void Painter::fill(float x, float y, float w, float h, eng::Color c) {
  if (w <= 0 || h <= 0 || c.a <= 0.002f) return;
  bool blend = c.a < 0.998f;
  SDL_Color colour{colourByte(c.r), colourByte(c.g), colourByte(c.b), colourByte(c.a)};
  SDL_FRect r{x, y, w, h};
  if (snap) {
    float rx = std::round(x), ry = std::round(y);
    r = {rx, ry, std::round(x + w) - rx, std::round(y + h) - ry};
    if (blend && surface && blends) {
      SDL_Rect whole{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h)}, area;
      if (!SDL_IntersectRect(&whole, &clip, &area)) return;
      SDL_RenderFlush(sdl);  // what is queued lies below
      if (blends->fill(surface, area, colour)) return;
    }
  }
  SDL_SetRenderDrawBlendMode(sdl, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl, colour.r, colour.g, colour.b, colour.a);
  SDL_RenderFillRectF(sdl, &r);
}

Uint8 colourByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace s2d
