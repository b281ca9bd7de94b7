#pragma once
// Engine-wide services that layers plug in (physics, tweens, audio, drawing).
// The engine knows only this interface; each service is created on first use
// through Engine::system<T>().
#include <optional>

#include "engine/math.h"

namespace eng {

class Behaviour;
class GameObject;

class System {
 public:
  virtual ~System() = default;
  /// Step 2 of the frame, after the fixed-step hooks of one fixed step.
  virtual void fixedStep(float /*dt*/) {}
  /// Step 6 of the frame (tweens advance here).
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
