/*
 * Moves the object each frame by speed times direction times the frame's length, axis by axis; the
 * defaults 3 and -1 give -1.5 units in x over half a second.
 */
#include "effects/scroll_script.h"

#include "engine/core.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/time.h"

namespace fx {

void ScrollScript::update() {
  float dt = core().time.deltaTime;
  object().translate({speed.x * direction.x * dt, speed.y * direction.y * dt, 0});
}

void registerScrollScript(eng::Registry& registry) {
  registry.add<ScrollScript>("ScrollScript")
      .setting("speed", &ScrollScript::speed)
      .setting("direction", &ScrollScript::direction);
}

}  // namespace fx
