#pragma once
// Engine-wide services that layers plug in (physics, tweens, audio, drawing).
// The engine knows only this interface; each service is created on first use
// through Engine::system<T>() and runs at its declared place in every step.
#include <optional>

#include "engine/math.h"

namespace eng {

class Behaviour;
class GameObject;

/// Where each service runs in every step of a frame (and is asked first when
/// picking), lowest first, whatever order the game happened to use them in.
/// A service declares its place as `static constexpr int kOrder`.
namespace system_order {
inline constexpr int kPhysics = 10;    // fixed steps; picks colliders before UI at equal depth
inline constexpr int kUi = 20;
inline constexpr int kMaterials = 30;
inline constexpr int kNotices = 40;
inline constexpr int kTweens = 50;     // tween callbacks may ask for sounds,
inline constexpr int kAudio = 60;      // which then start in the same frame
inline constexpr int kUndeclared = 1000;  // after all of these, in the order made (test probes)
}  // namespace system_order

class System {
 public:
  virtual ~System() = default;
  /// Each fixed step, after the behaviours' fixed-step hooks.
  virtual void fixedStep(float /*dt*/) {}
  /// Once a frame, after the deferred events and before pending destruction (tweens advance here).
  virtual void lateStep(float /*dt*/) {}
  /// An object is about to be freed (end of frame, or its scene unloads).
  virtual void objectDestroyed(GameObject& /*object*/) {}
  /// A behaviour is about to be freed.
  virtual void behaviourDestroyed(Behaviour& /*behaviour*/) {}
  /// A new scene has finished loading.
  virtual void sceneLoaded() {}
  /// The app lost focus or went to the background (true), or came back
  /// (false). Game time stands still meanwhile; sound should pause too.
  virtual void appPaused(bool /*paused*/) {}

  // Pointer picking, for services that own clickable shapes (colliders, UI).
  struct Hit {
    GameObject* object = nullptr;
    float depth = 0;  ///< smaller is nearer the viewer (drawn on top)
  };
  /// The topmost enabled shape under a screen point, if this service has one.
  virtual std::optional<Hit> pick(Vec2 /*screen*/) { return std::nullopt; }
  /// Where the player sees the object's shape on screen (its centre).
  virtual std::optional<Vec2> screenCentre(GameObject& /*object*/) { return std::nullopt; }
};

}  // namespace eng
