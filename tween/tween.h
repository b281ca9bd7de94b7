#pragma once
// The tweening facility: move, scale, rotate and shake requests on scene
// objects, advanced with game time (a time scale of 0 holds them).
//
//   tween::tweens(engine).moveTo(fish, {.x = 1.5f, .y = -2.5f},
//                                {.speed = 1, .ease = tween::Ease::Linear,
//                                 .callbackTarget = &object(), .callback = "move_fish_2"});
//
// An object runs at most one tween of each kind. A request equal in every
// value to the running one of its kind is dropped (callers may repeat a
// request every frame); any other request of that kind replaces it.
#include <optional>
#include <string>

#include "engine/math.h"
#include "engine/system.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace tween {

enum class Ease { Linear, EaseOutQuad, EaseOutSine, EaseOutExpo, EaseOutBack, EaseOutBounce, EaseOutElastic };
enum class Loop { None, Loop, PingPong };

/// The ease curve of that name at progress t in [0, 1].
float ease(Ease curve, float t);

/// Target axes: only the given ones change.
struct Axes {
  std::optional<float> x, y, z;
  friend bool operator==(const Axes&, const Axes&) = default;
};

struct Options {
  std::optional<float> time;   ///< seconds; default 1
  std::optional<float> speed;  ///< units (or degrees) per second; wins over time
  float delay = 0;             ///< seconds of game time before the tween takes its start value
  Ease ease = Ease::EaseOutExpo;
  Loop loop = Loop::None;
  eng::GameObject* callbackTarget = nullptr;  ///< whose behaviours get `callback` (none: the tweened object)
  std::string callback;                       ///< operation invoked at the end of every leg
};

class Tweens : public eng::System {
 public:
  static constexpr int kOrder = eng::system_order::kTweens;
  explicit Tweens(eng::Engine& engine);
  ~Tweens() override;
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  /// World position.
  void moveTo(eng::GameObject& object, Axes worldTarget, const Options& options = {});
  /// Local scale.
  void scaleTo(eng::GameObject& object, Axes localScale, const Options& options = {});
  /// Local Euler angles in degrees, as stored (not wrapped): -720 turns twice.
  void rotateTo(eng::GameObject& object, Axes eulerDegrees, const Options& options = {});
  /// Each frame a random offset within ±amount × (1 − progress) per axis; back at the start at the end.
  void shakePosition(eng::GameObject& object, eng::Vec3 amount, const Options& options = {});

  /// Holds, lets go on, or ends (without callbacks) every tween of the object.
  void pause(eng::GameObject& object);
  void resume(eng::GameObject& object);
  void stop(eng::GameObject& object);
  bool isTweening(const eng::GameObject& object) const;
  /// Tweens running (or waiting out their delay) on all objects.
  size_t running() const;

  void lateStep(float dt) override;
  void objectDestroyed(eng::GameObject& object) override;

 private:
  struct Impl;
  Impl* impl_;
};

/// The engine's tweens, made on first use.
Tweens& tweens(eng::Engine& engine);

}  // namespace tween
