#pragma once
// The water surface's 2D trigger: each crossing of the dolphin's marker
// collider (tag "fisshhsh") plays the jump sound at a random pitch and shows
// a splash where it crossed. During the controller's jump phase the crossing
// counts as outward (rain, higher pitch), otherwise as inward.
#include "engine/behaviour.h"
#include "engine/registry.h"

namespace game {

class check_fish : public eng::Behaviour {
 public:
  // Settings.
  eng::ObjectRef fishmovement;  ///< the object carrying the level controller
  eng::ObjectRef splash1_out;
  eng::ObjectRef splash2_in;
  eng::ObjectRef rain_effect;   ///< object with the rain particle system
  eng::ObjectRef jumpsound;     ///< object with the crossing sound
  int levelaction = 0;          ///< 1 … 8: which Level_N controller to read

  void onTriggerEnter2D(eng::GameObject& other) override;
};

void registerCheckFish(eng::Registry& registry);

}  // namespace game
