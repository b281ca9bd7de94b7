#pragma once
// Physics components on Box2D. The game plays in the x–y plane: depth (z)
// orders the drawing and takes no part in contacts. Two worlds: the main one
// (Rigidbody, BoxCollider) and a separate 2D one (BoxCollider2D) for the
// water-surface trigger and the dolphin's marker collider.
//
// Contacts are gathered during a fixed step and delivered after it through
// Behaviour::onTriggerEnter / onTriggerExit / onCollisionEnter /
// onTriggerEnter2D on the behaviours of both objects, so handlers may change
// bodies and destroy objects freely. A collider's enabled flag (Behaviour::
// setEnabled) switches it on and off.
#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {

class Registry;

/// A body that moves under velocity, gravity and forces. Its object's
/// colliders (and those of its children without a body of their own) move with it.
class Rigidbody : public Behaviour {
 public:
  // Settings.
  float mass = 1;
  float drag = 0;          ///< linear damping
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = true;

  Vec3 velocity() const;
  void setVelocity(Vec3 v);  ///< z is ignored
  void setUseGravity(bool on);
  void addForce(Vec3 force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint);

  // Implementation hooks (the physics world keeps the Box2D side).
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

/// A box in the main world: solid or a trigger. `size` and `center` are in
/// the object's local units (the object's scale applies).
class BoxCollider : public Behaviour {
 public:
  Vec3 size{1, 1, 1};
  Vec3 center;
  bool isTrigger = false;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

/// A box in the separate 2D world; it follows its object's transform.
class BoxCollider2D : public Behaviour {
 public:
  Vec2 size{1, 1};
  Vec2 offset;
  bool isTrigger = false;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

/// Gravity of the main world (units/s²), y down.
constexpr float kGravityY = -9.81f;

void registerPhysics(Registry& registry);

}  // namespace eng
