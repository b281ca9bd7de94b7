#pragma once
// Fits the cross-promotion icon row to the camera: scaled with the view's
// height and pinned to the screen's left edge, each time it is switched on.
#include "engine/behaviour.h"

namespace eng {
class Registry;
}

namespace fx {

class ScaleIcons : public eng::Behaviour {
 public:
  void onEnable() override;
};

void registerScaleIcons(eng::Registry& registry);

}  // namespace fx
