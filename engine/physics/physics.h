#pragma once
// Physics components on Box2D. The game plays in the x–y plane: depth (z)
// orders the drawing and takes no part in contacts. Two worlds: the main one
// (Rigidbody, BoxCollider) and a separate 2D one (BoxCollider2D) for the
// water-surface trigger and the dolphin's marker collider.
//
// Contacts are gathered during a fixed step and delivered after it through
// Behaviour::onTriggerEnter / onTriggerExit / onCollisionEnter /
// onTriggerEnter2D on the behaviours of both colliders' objects, so handlers
// may change bodies and destroy objects freely. A collider's enabled flag
// (Behaviour::setEnabled) switches it on and off; a collider switched off,
// or on an object marked for destruction, gives no further events.
//
// A collider's box turns with its object's z rotation and scales with its
// world scale (the size of a negative scale). Colliders of an object without
// a body, and not under one, are static; they still follow their transform.
#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {

class Registry;
class PhysicsWorld;
namespace physics_detail {
struct BodyRecord;
struct ColliderRecord;
}  // namespace physics_detail

/// A body that moves under velocity, gravity and forces. Its object's
/// colliders (and those of its children without a body of their own) move with it.
/// Moving its transform by code teleports it before the next step.
class Rigidbody final : public Behaviour {
 public:
  // Settings.
  float mass = 1;
  float drag = 0;  ///< linear damping
  bool useGravity = true;
  bool isKinematic = false;  ///< moved by velocity and code only; like Box2D's, it meets dynamic bodies only
  bool freezeRotation = true;

  Vec3 velocity() const;
  void setVelocity(Vec3 v);  ///< z is ignored
  void setUseGravity(bool on);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint);

  // Implementation hooks (the physics world keeps the Box2D side).
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  physics_detail::BodyRecord* record_ = nullptr;
  Vec2 pendingVelocity_;  // kept while there is no Box2D body (before the first step, switched off)
};

/// What both box colliders are to the physics world: a box in the object's
/// local units, solid or a trigger, in the main world or the 2D one.
class Collider : public Behaviour {
 public:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  bool in2DWorld() const { return in2D_; }
  virtual Vec3 boxCentre() const = 0;  ///< z is ignored
  virtual Vec2 boxSize() const = 0;
  virtual bool trigger() const = 0;

 protected:
  explicit Collider(bool in2D) : in2D_(in2D) {}

 private:
  friend class PhysicsWorld;
  physics_detail::ColliderRecord* record_ = nullptr;
  bool in2D_;
};

/// A box in the main world: solid or a trigger. `size` and `center` are in
/// the object's local units (the object's scale applies).
class BoxCollider final : public Collider {
 public:
  Vec3 size{1, 1, 1};
  Vec3 center;
  bool isTrigger = false;
  float friction = 0.2f;  ///< sliding friction against other solid boxes (0: slides freely); read when the box is made
  float angle = 0;        ///< degrees about z that the box turns on top of its object's rotation: a slope

  BoxCollider() : Collider(false) {}
  Vec3 boxCentre() const override { return center; }
  Vec2 boxSize() const override { return size.xy(); }
  bool trigger() const override { return isTrigger; }
};

/// A box in the separate 2D world; it follows its object's transform. A 2D
/// trigger reports onTriggerEnter2D when any other 2D collider begins to overlap it.
class BoxCollider2D final : public Collider {
 public:
  Vec2 size{1, 1};
  Vec2 offset;
  bool isTrigger = false;

  BoxCollider2D() : Collider(true) {}
  Vec3 boxCentre() const override { return {offset.x, offset.y, 0}; }
  Vec2 boxSize() const override { return size; }
  bool trigger() const override { return isTrigger; }
};

/// Gravity of the main world (units/s²), y down.
constexpr float kGravityY = -9.81f;

/// Registers Rigidbody, BoxCollider and BoxCollider2D with their settings.
void registerPhysics(Registry& registry);

}  // namespace eng
