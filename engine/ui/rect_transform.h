#pragma once
// Where a UI element sits on its canvas. The object's local position is an
// offset in canvas pixels (y up) from the anchor, a point of the parent's
// rectangle given as fractions (0, 0 bottom-left; 1, 1 top-right); `pivot`
// is the point of the element's own rectangle that sits there. The object's
// local scale scales the element and everything under it.
//
// An object under a canvas without a RectTransform takes its parent's
// rectangle, moved by its local position: a plain group.
#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng::ui {

class RectTransform : public Behaviour {
 public:
  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};  ///< canvas pixels, before scaling
};

}  // namespace eng::ui
