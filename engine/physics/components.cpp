// The physics components: their hooks hand everything to the physics world,
// which owns the Box2D side; and their settings for scene files.
#include <cmath>

#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_records.h"
#include "engine/physics/physics_world.h"
#include "engine/registry.h"
#include <nlohmann/json.hpp>

namespace eng {

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Used where a hook only has to report a change; without a physics world there is nothing to tell.
void switchedOn(Behaviour& b) {
  if (auto* w = b.engine().findSystem<PhysicsWorld>()) w->structureChanged();
}

}  // namespace

// ---------------------------------------------------------------- Rigidbody

Vec3 Rigidbody::velocity() const {
  // Until a body exists, the last velocity set is the answer; afterwards Box2D's own value is,
  // with the effect of collisions and gravity in it. Box2D works in the plane, so z is 0.
  if (record_ && record_->body) {
    b2Vec2 v = record_->body->GetLinearVelocity();
    return {v.x, v.y, 0};
  }
  return {pendingVelocity_.x, pendingVelocity_.y, 0};
}

void Rigidbody::setVelocity(Vec3 v) {
  // Checked before anything is stored, so a bad value leaves the former velocity in place.
  if (!finite(v)) {
    engine().log().error("Physics: velocity for '" + object().name() + "' is not a number; ignored");
    return;
  }
  pendingVelocity_ = v.xy();
  if (record_ && record_->body) {
    record_->body->SetLinearVelocity(b2Vec2(v.x, v.y));
    // Box2D wakes a sleeping body by itself only for a non-zero velocity; this covers zero as
    // well.
    record_->body->SetAwake(true);
  }
}

void Rigidbody::setUseGravity(bool on) {
  // The field is kept up to date even without a body, when there is no gravity scale to set yet.
  useGravity = on;
  if (record_ && record_->body) {
    record_->body->SetGravityScale(on ? 1.0f : 0.0f);
    record_->body->SetAwake(true);  // a resting body would ignore the change otherwise
  }
}

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint) {
  if (!finite(force) || !finite(worldPoint)) {
    engine().log().error("Physics: force on '" + object().name() + "' is not a number; ignored");
    return;
  }
  // With a body, a force off its centre of mass also turns it, and the last argument wakes it.
  // With only a record the forces add up, (1, 0) and (0, 2) to (1, 2), and the point is not kept.
  // With neither, the force is dropped.
  if (record_ && record_->body)
    record_->body->ApplyForce(b2Vec2(force.x, force.y), b2Vec2(worldPoint.x, worldPoint.y), true);
  else if (record_)
    record_->pendingForce = record_->pendingForce + force.xy();  // no body yet: no turn either
}

void Rigidbody::awake() { engine().system<PhysicsWorld>().addBody(*this); }
void Rigidbody::onEnable() { switchedOn(*this); }
void Rigidbody::onDisable() { switchedOn(*this); }
void Rigidbody::onDestroy() {
  // The world is looked up with findSystem() and may be absent here, while awake() uses it without
  // a test.
  if (auto* w = engine().findSystem<PhysicsWorld>()) w->forget(*this);
}

// ---------------------------------------------------------------- colliders

void Collider::awake() { engine().system<PhysicsWorld>().addCollider(*this); }
void Collider::onEnable() { switchedOn(*this); }
void Collider::onDisable() {
  // Unlike switching on, this hands over the record, so the world learns which collider went off.
  if (auto* w = engine().findSystem<PhysicsWorld>()) w->colliderSwitchedOff(record_);
}
void Collider::onDestroy() {
  if (auto* w = engine().findSystem<PhysicsWorld>()) w->forget(*this);
}

// ---------------------------------------------------------------- settings

namespace {

float number(const nlohmann::json& j) {
  // Needed because get<float>() would also accept a boolean and read true as 1.
  if (!j.is_number()) throw SettingError("expected a number");
  float v = j.get<float>();
  // Tested after narrowing: 1e300 is a finite double but becomes infinite as a float.
  if (!std::isfinite(v)) throw SettingError("number out of range");
  return v;
}

Vec3 finiteVec3(const nlohmann::json& j) {
  Vec3 v = j.get<Vec3>();
  if (!finite(v)) throw SettingError("number out of range");
  return v;
}

Vec3 sizeVec3(const nlohmann::json& j) {
  Vec3 v = finiteVec3(j);
  // Zero passes; only negative sides are refused.
  if (v.x < 0 || v.y < 0 || v.z < 0) throw SettingError("a size cannot be negative");
  return v;
}

Vec2 finiteVec2(const nlohmann::json& j) {
  Vec2 v = j.get<Vec2>();
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) throw SettingError("number out of range");
  return v;
}

Vec2 sizeVec2(const nlohmann::json& j) {
  Vec2 v = finiteVec2(j);
  if (v.x < 0 || v.y < 0) throw SettingError("a size cannot be negative");
  return v;
}

}  // namespace

// The checks in these lambdas throw before the field is assigned, so a refused setting leaves the
// component's value as it was.
void registerPhysics(Registry& registry) {
  registry.add<Rigidbody>("Rigidbody")
      .setting("mass",
               [](Rigidbody& rb, const nlohmann::json& j) {
                 float m = number(j);
                 // number() has already refused NaN, so a plain comparison is enough; zero mass is
                 // refused, while zero drag below is allowed.
                 if (m <= 0) throw SettingError("mass must be above 0");
                 rb.mass = m;
               })
      .setting("drag",
               [](Rigidbody& rb, const nlohmann::json& j) {
                 float d = number(j);
                 if (d < 0) throw SettingError("drag cannot be negative");
                 rb.drag = d;
               })
      .setting("useGravity", &Rigidbody::useGravity)
      .setting("isKinematic", &Rigidbody::isKinematic)
      .setting("freezeRotation", &Rigidbody::freezeRotation);
  registry.add<BoxCollider>("BoxCollider")
      .setting("size", [](BoxCollider& c, const nlohmann::json& j) { c.size = sizeVec3(j); })
      .setting("center", [](BoxCollider& c, const nlohmann::json& j) { c.center = finiteVec3(j); })
      .setting("isTrigger", &BoxCollider::isTrigger)
      .setting("friction",
               [](BoxCollider& c, const nlohmann::json& j) {
                 float f = number(j);
                 if (!(f >= 0 && f <= 1)) throw SettingError("friction must be from 0 to 1");
                 c.friction = f;
               })
      .setting("angle",
               [](BoxCollider& c, const nlohmann::json& j) {
                 float a = number(j);
                 // Both ends are allowed and the angle is stored unwrapped, so -90 stays -90
                 // rather than 270.
                 if (!(std::fabs(a) <= 360)) throw SettingError("angle must be within -360 to 360 degrees");
                 c.angle = a;
               });
  registry.add<BoxCollider2D>("BoxCollider2D")
      .setting("size", [](BoxCollider2D& c, const nlohmann::json& j) { c.size = sizeVec2(j); })
      .setting("offset", [](BoxCollider2D& c, const nlohmann::json& j) { c.offset = finiteVec2(j); })
      .setting("isTrigger", &BoxCollider2D::isTrigger);
}

}  // namespace eng
