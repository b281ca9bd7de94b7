#pragma once
// Drifts its object along its own axes at a steady rate.
#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {
class Registry;
}

namespace fx {

class ScrollScript : public eng::Behaviour {
 public:
  eng::Vec2 speed{3, 0};
  eng::Vec2 direction{-1, 0};

  void update() override;
};

void registerScrollScript(eng::Registry& registry);

}  // namespace fx
