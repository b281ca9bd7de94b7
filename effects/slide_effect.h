#pragma once
// One slide: after half a second, turn the object about one axis to an
// angle, then remove this behaviour. Started by whoever wants a slide:
//   slide->startRoutine(slide->slideEffect(90, 1, 90, "y"));
#include <string>

#include "engine/behaviour.h"
#include "engine/routine.h"

namespace eng {
class Engine;
class Registry;
}

namespace fx {

class SlideEffect : public eng::Behaviour {
 public:
  float angle = 0;   ///< rotation target in degrees
  float time = 0;    ///< seconds until the behaviour removes itself
  float speed = 0;   ///< degrees per second; decides the rotation's length
  std::string axis;  ///< "x", "y" or "z"

  /// Shared by every slide of an engine: false while one runs, true once its
  /// rotation has finished. Only the slides write it.
  static bool isSlideEffectDone(eng::Engine& engine);

  SlideEffect() = default;
  SlideEffect(float angle, float time, float speed, std::string axis);

  /// A routine performing one slide with these values; not started.
  eng::Routine slideEffect(float angle, float time, float speed, std::string axis);
  /// The slide's rotation callback.
  void rotateDone();
};

void registerSlideEffect(eng::Registry& registry);

}  // namespace fx
