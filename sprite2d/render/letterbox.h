#pragma once
// The 960 x 640 logical screen scaled to fit an output of any size, centred,
// with bars on the spare sides. The same fit maps output points back to
// logical screen points (origin bottom-left, y up), so drawing and the
// pointer always agree.
#include <SDL.h>

#include <algorithm>

#include "engine/camera.h"
#include "engine/math.h"

namespace s2d {

struct Letterbox {
  float scale = 1;          ///< output pixels per logical pixel
  float left = 0, top = 0;  ///< output position of the screen's top-left corner

  static Letterbox fit(int width, int height) {
    Letterbox b;
    float w = static_cast<float>(std::max(width, 1)), h = static_cast<float>(std::max(height, 1));
    b.scale = std::min(w / eng::kScreenWidth, h / eng::kScreenHeight);
    b.left = (w - eng::kScreenWidth * b.scale) * 0.5f;
    b.top = (h - eng::kScreenHeight * b.scale) * 0.5f;
    return b;
  }
  /// Logical screen point (y up) → output point (y down).
  eng::Vec2 toOutput(eng::Vec2 screen) const {
    return {left + screen.x * scale, top + (eng::kScreenHeight - screen.y) * scale};
  }
  /// Output point (y down) → logical screen point (y up).
  eng::Vec2 toScreen(float x, float y) const { return {(x - left) / scale, eng::kScreenHeight - (y - top) / scale}; }
  /// The screen's area in the output, whole pixels.
  SDL_Rect viewport() const;
};

inline SDL_Rect Letterbox::viewport() const {
  int x0 = static_cast<int>(left + 0.5f), y0 = static_cast<int>(top + 0.5f);
  int x1 = static_cast<int>(left + eng::kScreenWidth * scale + 0.5f);
  int y1 = static_cast<int>(top + eng::kScreenHeight * scale + 0.5f);
  return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace s2d
