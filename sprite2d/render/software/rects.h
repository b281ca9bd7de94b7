#pragma once
// Rectangle arithmetic made for every drawing, kept out of SDL's calls.
#include <SDL.h>

#include <algorithm>

namespace s2d {

/// SDL_IntersectRect's answer: false when either is empty or they do not
/// meet; `out` may be either of them.
inline bool meet(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
  if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0) return false;
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  out = {x0, y0, x1 - x0, y1 - y0};
  return x1 > x0 && y1 > y0;
}

}  // namespace s2d
