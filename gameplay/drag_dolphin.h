#pragma once
// Drag steering on the steering object: every frame of a press-and-drag turns
// the dolphin towards the finger and swims it a step that way. Every frame,
// drag or not, the dolphin's sprite is flipped upright when it swims upside down.
//
// Drag_dolphin … Drag_dolphin_8 and Drag_dolphin_Test: one implementation,
// each member bound to its level's controller and state set.
#include "engine/behaviour.h"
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
  const char* controllerType_;
  int set_;
  Lookup find_;
};

void registerDragDolphins(eng::Registry& registry);

}  // namespace game
