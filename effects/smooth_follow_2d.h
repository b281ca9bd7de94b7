#pragma once
// Camera follow: keeps the target at the middle of the view, 30 % up from
// its bottom. Attached to the object that carries the camera.
#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/registry.h"

namespace fx {

class SmoothFollow2D : public eng::Behaviour {
 public:
  eng::Vec3 velocity;     ///< smoothing velocity carried from frame to frame
  eng::ObjectRef target;  ///< the followed object; may be empty

  void update() override;

 private:
  bool warned_ = false;
};

void registerSmoothFollow2D(eng::Registry& registry);

}  // namespace fx
