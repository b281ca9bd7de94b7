#pragma once
// test_1: buoyancy. Below the water line (and up to floatHeight above it) a
// lift pushes the body up, fading out with height and damped by its vertical speed.
#include <string>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {
class Registry;
}

namespace fx {

class test_1 : public eng::Behaviour {
 public:
  float waterLevel = 0;            ///< world height of the water surface
  float floatHeight = 0;           ///< height over which the lift fades out
  eng::Vec3 buoyancyCentreOffset;  ///< point of lift, in the object's own axes
  float bounceDamp = 0;            ///< damping of the vertical velocity

  void fixedUpdate() override;

 private:
  bool warned_ = false;
  void warnOnce(const std::string& what);
};

void registerBuoyancy(eng::Registry& registry);

}  // namespace fx
