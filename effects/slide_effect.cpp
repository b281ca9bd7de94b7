/*
 * Runs one delayed rotation as a coroutine: wait, request the tween, wait again, then destroy this
 * behaviour. The tween reports its end by calling rotateDone by name on the object, which sets a
 * flag held in the engine's state, so slides of one engine share it.
 */
#include "effects/slide_effect.h"

#include "engine/engine.h"
#include "tween/tween.h"

namespace fx {

SlideEffect::SlideEffect(float angle, float time, float speed, std::string axis)
    : angle(angle), time(time), speed(speed), axis(std::move(axis)) {}

namespace {
struct SlideFlags {
  bool done = true;
};
}  // namespace

bool SlideEffect::isSlideEffectDone(eng::Engine& engine) { return engine.state<SlideFlags>().done; }

void SlideEffect::rotateDone() { engine().state<SlideFlags>().done = true; }

eng::Routine SlideEffect::slideEffect(float angle, float time, float speed, std::string axis) {
  engine().state<SlideFlags>().done = false;
  co_await eng::WaitSeconds(0.5);
  tween::Axes target;
  if (axis == "x")
    target.x = angle;
  else if (axis == "y")
    target.y = angle;
  else if (axis == "z")
    target.z = angle;
  if (target == tween::Axes{}) {
    engine().log().line("SlideEffect on '" + object().name() + "': no axis named '" + axis + "'");
  } else {
    // No ease given: the facility's default. The speed decides the length.
    tween::tweens(engine()).rotateTo(
        object(), target, {.time = time, .speed = speed, .callbackTarget = &object(), .callback = "rotateDone"});
  }
  // This wait runs beside the tween, not after it: slideEffect(90, 1, 90, "y") asks for the turn
  // at 0.5 s and removes the behaviour at 1.5 s, whatever the speed.
  co_await eng::WaitSeconds(time);
  engine().destroy(*this);
}

void registerSlideEffect(eng::Registry& registry) {
  // The op name must match the callback string passed to rotateTo.
  registry.add<SlideEffect>("SlideEffect")
      .setting("angle", &SlideEffect::angle)
      .setting("time", &SlideEffect::time)
      .setting("speed", &SlideEffect::speed)
      .setting("axis", &SlideEffect::axis)
      .op("rotateDone", &SlideEffect::rotateDone);
}

}  // namespace fx
