#include "engine/builtin.h"

#include "engine/camera.h"
#include "engine/control.h"

namespace eng {

void registerEngineTypes(Registry& registry) {
  registerCamera(registry);
  registerControl(registry);
}

}  // namespace eng
