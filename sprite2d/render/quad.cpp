#include "sprite2d/render/quad.h"

#include <algorithm>
#include <cmath>

namespace s2d {

namespace {

constexpr float kStraight = 0.01f;  // degrees: closer to square than this draws unturned
constexpr float kSubPixel = 0.75f;  // pixels a corner may move for a turn to be left out
float normalise(float deg) {
  deg = std::fmod(deg, 360.0f);
  if (deg > 180) deg -= 360;
  if (deg <= -180) deg += 360;
  return deg;
}

// std::round's answer (halves away from zero, the sign kept) without the
// call into the maths library, made four times a drawing, and without a
// branch to guess on the fraction: x less its whole part is exact.
inline float roundAway(float x) {
  if (!(std::fabs(x) < 8388608.0f)) return x;  // already whole, or not a number
  const float t = static_cast<float>(static_cast<int>(x)), f = x - t;
  return std::copysign(t + static_cast<float>(f >= 0.5f) - static_cast<float>(f <= -0.5f), x);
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

void Painter::start(Backend& backend, SDL_Rect area) {
  out = &backend;
  clip = area;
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
  if ((!q.texture && !q.picture) || q.width <= 0 || q.height <= 0 || q.color.a <= 0.002f) return;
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
  if (!measuring_) {
    const int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
    const SDL_Rect box{left, top, static_cast<int>(std::ceil(x1)) - left, static_cast<int>(std::ceil(y1)) - top};
    if (out->hides(box, order)) {
      ++hidden;
      return;
    }
    out->prepare(q);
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
  const bool snap = out->snaps();
  if (snap) {
    // A quad of a whole number of pixels keeps its size wherever it stands (so
    // a moving sprite stays an unscaled copy); anything else rounds its edges,
    // so that pieces and neighbouring backdrop tiles scaled to a window meet
    // without a hairline gap.
    float rx = roundAway(x), ry = roundAway(y);
    auto keeps = [whole](float size) { return whole && std::fabs(size - roundAway(size)) < 1e-3f; };
    float rw = keeps(w) ? std::max(1.0f, roundAway(w)) : roundAway(x + w) - rx;
    float rh = keeps(h) ? std::max(1.0f, roundAway(h)) : roundAway(y + h) - ry;
    if (rw <= 0 || rh <= 0) return;
    dst = {rx, ry, rw, rh};
  }
  if (q.angle == 0 && flip == 0) {
    if (measuring_) {
      if (snap) {
        const SDL_Rect at{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                          static_cast<int>(dst.h)};
        out->noteCopy(q, src, at, clip, order);
      }
      return;
    }
    if (!out->copy(q, src, dst, order)) ++hidden;
    return;
  }
  if (measuring_) return;
  // Turned about the pivot, which lies at the same point for every piece.
  out->copyTurned(q, src, dst, SDL_FPoint{q.at.x - dst.x, q.at.y - dst.y}, flip);
}

void Painter::fillNow(float x, float y, float w, float h, eng::Color c) {
  if (w <= 0 || h <= 0 || c.a <= 0.002f) return;
  bool blend = c.a < 0.998f;
  SDL_Color colour{colourByte(c.r), colourByte(c.g), colourByte(c.b), colourByte(c.a)};
  SDL_FRect r{x, y, w, h};
  if (out->snaps()) {
    float rx = std::round(x), ry = std::round(y);
    r = {rx, ry, std::round(x + w) - rx, std::round(y + h) - ry};
    if (measuring_) {
      if (!blend)
        out->noteFill({static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h)},
                      clip, order);
      return;
    }
  } else if (measuring_) {
    return;
  }
  if (!out->fill(r, colour, blend, clip, order)) ++hidden;
}

}  // namespace s2d
