/*
 * Start launches one endless coroutine that sets the sprite's alpha to 0 and 1 in turn and waits a
 * newly drawn time after each change; it ends itself once show finds no sprite.
 */
#include "effects/blink_effect.h"

#include "engine/engine.h"
#include "sprite2d/sprite.h"

namespace fx {

void BlinkEffect::start() {
  if (!object().get<s2d::Sprite>()) {
    engine().log().line("BlinkEffect on '" + object().name() + "': no Sprite to blink");
    return;
  }
  startRoutine(blink());
}

// Sets the sprite to white with that alpha; false when the sprite has gone.
bool BlinkEffect::show(float alpha) {
  auto* sprite = object().get<s2d::Sprite>();
  if (!sprite) return false;
  sprite->setColor({1, 1, 1, alpha});
  return true;
}

eng::Routine BlinkEffect::blink() {
  for (;;) {
    if (!show(0)) co_return;
    // The draw replaces whatever the setting loaded into time, before that value is ever waited
    // on.
    time = engine().random().range(0.0f, 1.0f);
    co_await eng::WaitSeconds(time);
    if (!show(1)) co_return;
    time = engine().random().range(0.0f, 1.0f);
    co_await eng::WaitSeconds(time);
  }
}

void registerBlinkEffect(eng::Registry& registry) {
  registry.add<BlinkEffect>("BlinkEffect").setting("time", &BlinkEffect::time);
}

}  // namespace fx
