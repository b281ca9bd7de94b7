#pragma once
// The base of every component. The engine calls the hooks in the order
// written in docs/design.md: awake → enable → start → (fixed step / frame step,
// contacts, pointer) → disable → destroy.
#include <string>
#include <string_view>

#include "engine/routine.h"

namespace eng {

class Engine;
class GameObject;
struct Core;
struct TypeInfo;

class Behaviour {
 public:
  virtual ~Behaviour() = default;

  GameObject& object() const { return *object_; }
  Engine& engine() const;
  /// Time, input, random numbers and the log, without the whole engine (engine/core.h).
  const Core& core() const;
  /// The name this behaviour's type is registered under ("Level_3").
  const std::string& typeName() const;
  const TypeInfo& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  /// Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Lifecycle hooks.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // Contacts, delivered after the physics step. `other` is the object of the
  // other collider.
  virtual void onTriggerEnter(GameObject& /*other*/) {}
  virtual void onTriggerExit(GameObject& /*other*/) {}
  virtual void onCollisionEnter(GameObject& /*other*/) {}
  virtual void onTriggerEnter2D(GameObject& /*other*/) {}

  // Pointer over this object's collider: press, every frame while held, release.
  virtual void onPointerDown() {}
  virtual void onPointerDrag() {}
  virtual void onPointerUp() {}

  /// Calls the operation `op` on this behaviour after `delay` seconds of game time.
  void invoke(std::string_view op, float delay);
  /// Starts a timed routine owned by this behaviour: it runs at once up to its
  /// first wait and ends when this behaviour or its object is destroyed.
  void startRoutine(Routine routine);
  void stopAllRoutines();

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
  bool pendingDestroy_ = false;
};

}  // namespace eng
