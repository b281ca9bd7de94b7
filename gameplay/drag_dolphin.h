#pragma once
// Drag steering on the steering object: every frame of a press-and-drag turns
// the dolphin towards the finger and swims it a step that way. Every frame,
// drag or not, the dolphin's sprite is flipped upright when it swims upside down.
//
// Drag_dolphin … Drag_dolphin_8 and Drag_dolphin_Test: one implementation,
// each member bound to its level's controller and state set.
#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "engine/signal.h"
#include "gameplay/lookup.h"

namespace game {

class DragDolphin : public eng::Behaviour {
 public:
  DragDolphin(const char* controllerType, int set) : controllerType_(controllerType), set_(set), find_(*this) {}

  eng::Signal<> ActionDownEvent, ActionMoveEvent, ActionUpEvent;
  const float speed = 10;  ///< units per second of a drag step

  void onPointerDown() override;
  void onPointerDrag() override;
  void onPointerUp() override;
  void update() override;

 private:
  void dragStep(eng::Vec2 pointer);
  void takeOverHeldPress();
  bool idleDolphin(eng::GameObject& fish);

  const char* controllerType_;
  // A finger held still aims at the same spot of the pool while the camera
  // pans: the point is kept in the world until the finger moves.
  eng::Vec2 lastPointer_{-1, -1};
  eng::Vec3 heldPoint_;
  // A press that came while the steering area was off (the dolphin in the air)
  // and is still held: it steers from the moment the area is back on.
  bool pendingPress_ = false;
  bool tookOver_ = false;
  int set_;
  Lookup find_;
};

void registerDragDolphins(eng::Registry& registry);

}  // namespace game
