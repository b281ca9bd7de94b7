/*
 * On enabling, sizes and places the object from the main camera's current view; without a main
 * camera it logs a line and changes nothing.
 */
#include "effects/scale_icons.h"

#include "engine/camera.h"
#include "engine/engine.h"

namespace fx {

void ScaleIcons::onEnable() {
  eng::Camera* camera = eng::Camera::main_(engine());
  if (!camera) {
    engine().log().line("ScaleIcons on '" + object().name() + "': no main camera");
    return;
  }
  float s = camera->orthographicSize;
  // An orthographicSize of 5 gives a scale of 900 in x and y.
  object().setLocalScale({180 * s, 180 * s, 1});
  eng::Vec3 p = object().position();
  p.x = camera->screenToWorld({0, 0, 0}).x;
  object().setPosition(p);
}

void registerScaleIcons(eng::Registry& registry) { registry.add<ScaleIcons>("ScaleIcons"); }

}  // namespace fx
