#pragma once
// The decorations that issue one tween request when they start (wobbling
// buttons, spinning wheels, bobbing arrows): one behaviour, driven by a row
// of the table in tween_effect.cpp, registered once per row under its name.
#include <optional>

#include "engine/behaviour.h"
#include "engine/math.h"
#include "tween/tween.h"

namespace eng {
class Registry;
}

namespace fx {

struct TweenEffectRow {
  enum class Kind { Scale, Rotate, Move };

  const char* type;
  eng::Vec3 turnFirst;  ///< turned by this (degrees, own axes) before the request
  Kind kind = Kind::Scale;
  tween::Axes to;   ///< scale: local x and y; rotate: Euler z in degrees
  eng::Vec2 shift;  ///< move: from the world position at start; depth goes to 0
  std::optional<float> time;
  std::optional<float> speed;
  tween::Ease ease = tween::Ease::Linear;
  tween::Loop loop = tween::Loop::PingPong;
  const char* callback = nullptr;  ///< invoked on its own object at the end of every leg
};

class TweenEffect : public eng::Behaviour {
 public:
  explicit TweenEffect(const TweenEffectRow& row) : row_(row) {}
  void start() override;
  /// Turns (if the row says so) and issues the row's request on its own object.
  void issue(const TweenEffectRow& row);

 private:
  const TweenEffectRow& row_;
};

void registerTweenEffects(eng::Registry& registry);

}  // namespace fx
