#pragma once
// Lays out the UI of the running scenes: every enabled canvas, the elements
// below it with their rectangles in canvas pixels, in drawing order. Also
// answers the pointer: the topmost element under a screen point, and where
// an element's centre is (for `tap NAME`).
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/system.h"

namespace eng {
class Engine;
class GameObject;
class Behaviour;
}  // namespace eng

namespace eng::ui {

class Canvas;
class Graphic;

struct Placed {
  GameObject* object = nullptr;
  Graphic* graphic = nullptr;  ///< nullptr for an element that only reacts (a bare button)
  Canvas* canvas = nullptr;
  Rect rect;         ///< canvas pixels, y up; w or h < 0 means mirrored
  Vec2 scale{1, 1};  ///< accumulated local scale of the object
};

class UiSystem : public System {
 public:
  static constexpr int kOrder = system_order::kUi;
  explicit UiSystem(Engine& engine) : engine_(engine) {}

  /// Every visible element, back to front: canvases in Camera mode first,
  /// then overlays, each by sorting order then creation; within a canvas in
  /// hierarchy order, an object before its children.
  std::vector<Placed> layout() const;

  std::optional<Hit> pick(Vec2 screen) override;
  std::optional<Vec2> screenCentre(GameObject& object) override;

 private:
  Engine& engine_;
};

}  // namespace eng::ui
