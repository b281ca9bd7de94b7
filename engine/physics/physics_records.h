#pragma once
// What the physics world keeps for each body and collider component: the
// Box2D side, and the poses last exchanged with the object's transform.
#include <box2d/box2d.h>

#include "engine/physics/collider_box.h"
#include "engine/physics/physics.h"

namespace eng::physics_detail {

/// A body pose in the x–y plane (radians).
struct Pose {
  float x = 0, y = 0, angle = 0;
  friend bool operator==(const Pose&, const Pose&) = default;
};

/// A box as given to Box2D, in its body's frame.
struct ShapeKey {
  float halfX = 0, halfY = 0, x = 0, y = 0, angle = 0;
  bool near(const ShapeKey& o) const;
};

struct BodyRecord {
  Rigidbody* rb = nullptr;  ///< nullptr once the component is gone
  b2Body* body = nullptr;
  Pose pose;              ///< the transform's pose when last set from or written back to it
  TransformStamp stamp;   ///< the transform as it was then
  b2Transform evaluated;  ///< where Box2D last tested its contacts (start of the last step)
  float evaluatedAngle = 0;
  bool hasEvaluated = false;
  Vec2 pendingForce;  ///< forces added before the body existed
  // Settings as given to Box2D, to notice changes of the public fields.
  bool kinematic = false, fixedRotation = true;
  float mass = 1;
  bool massDirty = true;
  bool warned = false;  ///< a bad pose or setting was logged once
};

/// Every fixed step reads each collider's record to tell whether its box
/// moved: what that check reads comes first, in the record's first lines.
struct ColliderRecord {
  Collider* comp = nullptr;            ///< the BoxCollider or BoxCollider2D; nullptr once gone
  const GameObject* object = nullptr;  ///< comp's object, read here rather than through comp
  b2Fixture* fixture = nullptr;
  b2Body* ownBody = nullptr;    ///< static in the main world, a follower in the 2D world
  BodyRecord* owner = nullptr;  ///< the body it rides on; nullptr: a body of its own
  unsigned boxSerial = 0;       ///< counts recomputations of `box`
  unsigned syncedSerial = 0;    ///< the `box` Box2D last got
  // The settings and transform `box` was computed from.
  Vec3 boxCentre;
  Vec2 boxSize;
  float boxTurn = 0;  ///< BoxCollider::angle
  bool is2D = false;
  bool trigger = false;   ///< as built into the fixture
  bool dropped = false;   ///< switched off since it was built: rebuild, so it enters afresh
  bool boxValid = false;
  bool hasEvaluated = false;
  bool warned = false;
  TransformStamp stamp;
  // Read only when something changed.
  WorldBox box;           ///< the world box, recomputed only when the transform or the settings change
  ShapeKey shape;         ///< as last given to Box2D
  Pose ownPose;           ///< its own body's pose as last set
  b2Transform evaluated;  ///< own follower bodies: where Box2D last tested its contacts
};

enum class ContactKind : int { TriggerEnter, TriggerExit, CollisionEnter, TriggerEnter2D };

/// A contact gathered during a step; `first` is the trigger when only one side is.
struct Contact {
  ContactKind kind;
  ColliderRecord* first;
  ColliderRecord* second;
};

}  // namespace eng::physics_detail
