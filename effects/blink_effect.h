#pragma once
// Blinks its object's sprite: invisible, then visible, each for a random
// time of up to a second, for as long as the object lives and is active.
#include "engine/behaviour.h"
#include "engine/routine.h"

namespace eng {
class Registry;
}

namespace fx {

class BlinkEffect : public eng::Behaviour {
 public:
  float time = 0;  ///< length of the phase just begun, in seconds; drawn by the effect itself

  void start() override;

 private:
  eng::Routine blink();
  bool show(float alpha);
};

void registerBlinkEffect(eng::Registry& registry);

}  // namespace fx
