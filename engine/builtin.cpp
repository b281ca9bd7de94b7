/*
 * Registers the camera, control and modal behaviour types in the registry it is given.
 */
#include "engine/builtin.h"

#include "engine/camera.h"
#include "engine/control.h"
#include "engine/modal.h"

namespace eng {

void registerEngineTypes(Registry& registry) {
  registerCamera(registry);
  registerControl(registry);
  registerModal(registry);
}

}  // namespace eng
