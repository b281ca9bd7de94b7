/*
 * Steps two Box2D worlds in lockstep with the scene and turns their overlaps into behaviour
 * callbacks. Components register a record, and a dirty flag makes the next fixed step create or
 * destroy the matching Box2D bodies and fixtures. That step then pushes changed transforms into
 * Box2D, looks for triggers that fast movers skipped, runs both worlds, writes moved bodies back
 * to their objects and at last delivers the queued contacts. The order matters: collider shapes
 * are worked out against body poses synced just before, and handlers run when Box2D is no longer
 * stepping. Pointer picking uses the same cached world boxes without going through Box2D.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics/physics_records.h"
#include "engine/physics/sweep.h"

namespace eng {

using physics_detail::BodyRecord;
using physics_detail::ColliderRecord;
using physics_detail::Contact;
using physics_detail::ContactKind;
using physics_detail::Pose;
using physics_detail::ShapeKey;

namespace physics_detail {

/// Box2D calls this inside Step; it only hands the pair to the world, which queues it.
class ContactGatherer : public b2ContactListener {
 public:
  ContactGatherer(PhysicsWorld& world, bool flat) : world_(world), flat_(flat) {}
  void BeginContact(b2Contact* c) override { world_.onContact(c->GetFixtureA(), c->GetFixtureB(), true, flat_); }
  void EndContact(b2Contact* c) override { world_.onContact(c->GetFixtureA(), c->GetFixtureB(), false, flat_); }

 private:
  PhysicsWorld& world_;
  // Which world this listener serves; a fixture pair alone does not say, and the two worlds queue
  // different kinds of contact.
  bool flat_;
};

// The tolerance grows with the value: around 1 it is 0.00002, around 100 about 0.001, as float
// rounding grows too.
bool ShapeKey::near(const ShapeKey& o) const {
  // Moving a body writes its transform back; the box then comes out again a
  // rounding error away, which is no reason to rebuild its shape.
  auto close = [](float a, float b) { return std::fabs(a - b) <= 1e-5f * (1 + std::fabs(a)); };
  return close(halfX, o.halfX) && close(halfY, o.halfY) && close(x, o.x) && close(y, o.y) && close(angle, o.angle);
}

}  // namespace physics_detail

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Half extents are raised to this, so a box of size 0 still becomes a valid polygon 0.001 across.
constexpr float kMinHalfExtent = 0.0005f;  // a box needs some area
// A body at 60 units/s stepped by 0.02 s covers 1.2 units, enough to clear a trigger 0.5 wide
// between two contact tests; that is under the limit, so it is swept.
constexpr float kMaxSweep = 2.0f;          // a longer move within one step is a teleport (Box2D's own limit)

// createFixture stores the record's address in the fixture. Records are held by unique_ptr, so the
// address stays good while the vector of records grows.
ColliderRecord* recordOf(const b2Fixture* f) {
  return reinterpret_cast<ColliderRecord*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// The filter for the main-world sweep: a pair counts if at least one side is a sensor, so solid
// boxes that were passed give no event.
bool countsMain(const b2Fixture* a, const b2Fixture* b) { return a->IsSensor() || b->IsSensor(); }
// Every 2D fixture is a Box2D sensor: nothing in the 2D world pushes, it only overlaps.
bool countsFlat(const b2Fixture* a, const b2Fixture* b) { return recordOf(a)->trigger || recordOf(b)->trigger; }

// Read straight from the component's own type: no call through its vtable.
template <class F>
auto setting(const ColliderRecord& r, F read) {
  // The cast relies on is2D matching the component's real type, which addCollider sets from
  // in2DWorld. comp must not be null here, so callers check the record or its fixture first.
  return r.is2D ? read(static_cast<const BoxCollider2D&>(*r.comp)) : read(static_cast<const BoxCollider&>(*r.comp));
}
Vec3 centreSetting(const ColliderRecord& r) {
  return setting(r, [](const auto& c) { return c.boxCentre(); });
}
Vec2 sizeSetting(const ColliderRecord& r) {
  return setting(r, [](const auto& c) { return c.boxSize(); });
}
bool triggerSetting(const ColliderRecord& r) {
  return setting(r, [](const auto& c) { return c.trigger(); });
}

// Gives the object's world pose with the angle in radians, or nothing if it cannot be given to
// Box2D.
std::optional<Pose> poseOf(const GameObject& o) {
  Vec3 p = o.position();
  float a = o.eulerAngles().z * kDegToRad;
  // Written as a negated <= because comparisons with NaN are false: a NaN coordinate fails this
  // test, whereas a plain > would let it through.
  if (!(std::fabs(p.x) <= physics_detail::kMaxCoordinate && std::fabs(p.y) <= physics_detail::kMaxCoordinate) ||
      !std::isfinite(a))
    return std::nullopt;
  return Pose{p.x, p.y, a};
}

// Expresses a world box in the body's frame by turning the offset back by the body's angle. With
// the body at (2, 1) turned 90° and the box centre at (2, 3), the offset (0, 2) becomes (2, 0) in
// the body.
ShapeKey keyInBody(const physics_detail::WorldBox& box, const Pose& body) {
  float c = std::cos(body.angle), s = std::sin(body.angle);
  float dx = box.centre.x - body.x, dy = box.centre.y - body.y;
  return {std::max(box.halfX, kMinHalfExtent), std::max(box.halfY, kMinHalfExtent), dx * c + dy * s, -dx * s + dy * c,
          box.angle - body.angle};
}

// A collider with a body of its own puts position and angle into that body, so its shape sits at
// the origin unturned and changes only when the box's size does.
ShapeKey ownKey(const physics_detail::WorldBox& box) {
  return {std::max(box.halfX, kMinHalfExtent), std::max(box.halfY, kMinHalfExtent), 0, 0, 0};
}

void setShape(b2Fixture& fixture, const ShapeKey& k) {
  // The shape is changed in place so that its contacts carry on: rebuilding
  // the fixture would end them and report the same trigger entered again.
  static_cast<b2PolygonShape*>(fixture.GetShape())->SetAsBox(k.halfX, k.halfY, b2Vec2(k.x, k.y), k.angle);
}

// Setting the transform to what it already is makes Box2D recompute the fixtures' bounds. Without
// it, a shape changed in place would still be paired by its old bounds.
void refreshBroadPhase(b2Body& body) { body.SetTransform(body.GetPosition(), body.GetAngle()); }

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine),
      gatherMain_(std::make_unique<physics_detail::ContactGatherer>(*this, false)),
      gatherFlat_(std::make_unique<physics_detail::ContactGatherer>(*this, true)),
      main_(std::make_unique<b2World>(b2Vec2(0, kGravityY))),
      flat_(std::make_unique<b2World>(b2Vec2(0, 0))) {
  main_->SetContactListener(gatherMain_.get());
  flat_->SetContactListener(gatherFlat_.get());
}

PhysicsWorld::~PhysicsWorld() {
  // Components can outlive the world, so their record pointers are cleared before the records go.
  for (auto& r : bodies_)
    if (r->rb) r->rb->record_ = nullptr;
  for (auto& r : colliders_)
    if (r->comp) r->comp->record_ = nullptr;
  // The worlds go while the listeners they point to still exist.
  main_.reset();
  flat_.reset();
}

// The flag belongs to the record and is shared by its different complaints: after the first one,
// the record logs nothing more, which keeps a bad value from filling the log on each step.
void PhysicsWorld::logOnce(bool& warned, const std::string& text) {
  if (warned) return;
  warned = true;
  engine_.log().error(text);
}

// Counts the main world only, including the static bodies made for colliders that ride on no
// Rigidbody.
int PhysicsWorld::bodyCount() const { return main_->GetBodyCount(); }

// ---------------------------------------------------------------- components come and go

void PhysicsWorld::addBody(Rigidbody& rb) {
  // Adding a component twice is harmless: the one record stays. The Box2D body is made later, by
  // rebuild, so this may be called from a handler.
  if (rb.record_) return;
  auto rec = std::make_unique<BodyRecord>();
  rec->rb = &rb;
  rb.record_ = rec.get();
  bodies_.push_back(std::move(rec));
  structureDirty_ = true;
}

void PhysicsWorld::addCollider(Collider& collider) {
  if (collider.record_) return;
  auto rec = std::make_unique<ColliderRecord>();
  rec->comp = &collider;
  rec->object = &collider.object();
  rec->is2D = collider.in2DWorld();
  collider.record_ = rec.get();
  colliders_.push_back(std::move(rec));
  structureDirty_ = true;
}

void PhysicsWorld::colliderSwitchedOff(ColliderRecord* record) {
  // Marking the record, not just the structure, matters when a collider goes off and on again
  // between two steps: rebuild would otherwise find it enabled with a fixture and leave it, and
  // its overlaps would not begin anew.
  if (record) record->dropped = true;
  structureDirty_ = true;
}

// Drops the Box2D side at once but leaves the record in place with a null component. Contacts
// being delivered may still point at the record, and the null is how deliverTo sees that a side is
// gone.
void PhysicsWorld::forget(Behaviour& behaviour) {
  if (auto* rb = dynamic_cast<Rigidbody*>(&behaviour)) {
    BodyRecord* r = rb->record_;
    if (!r) return;
    // Must come before rb is cleared, since destroyBody saves the velocity through it.
    if (r->body) destroyBody(*r);
    r->rb = nullptr;
    rb->record_ = nullptr;
  } else if (auto* box = dynamic_cast<Collider*>(&behaviour)) {
    ColliderRecord* r = box->record_;
    if (!r) return;
    destroyFixture(*r);
    r->comp = nullptr;
    box->record_ = nullptr;
  } else {
    return;
  }
  anyForgotten_ = true;
  structureDirty_ = true;
}

void PhysicsWorld::objectDestroyed(GameObject& object) {
  for (auto& b : object.behaviours()) forget(*b);
}

void PhysicsWorld::behaviourDestroyed(Behaviour& behaviour) { forget(behaviour); }

// Frees the emptied records. It runs at the start of a fixed step, when the last step's contacts
// have been delivered. No collider is left pointing at a freed body record, because destroyBody
// has cleared those owners.
void PhysicsWorld::purgeForgotten() {
  if (!anyForgotten_) return;
  anyForgotten_ = false;
  std::erase_if(bodies_, [](auto& r) { return !r->rb; });
  std::erase_if(colliders_, [](auto& r) { return !r->comp; });
}

// ---------------------------------------------------------------- Box2D bodies and fixtures

bool PhysicsWorld::alive(const ColliderRecord& rec) const {
  return rec.comp && !rec.comp->object().pendingDestroy() && rec.comp->isActiveAndEnabled();
}

// Finds the nearest object at or above this one that has a Box2D body, so a child with its own
// body wins over its parent's. A Rigidbody without a body, such as one switched off, is passed
// over and the search goes on upwards.
BodyRecord* PhysicsWorld::ownerOf(const GameObject& object) const {
  for (const GameObject* o = &object; o; o = o->parent())
    for (auto& r : bodies_)
      if (r->body && &r->rb->object() == o) return r.get();
  return nullptr;
}

// isTrigger is a public field that can change without notice, while the sensor flag was fixed when
// the fixture was built. A difference is handled as switching off and on: the fixture is built
// again.
void PhysicsWorld::noticeTriggerChanges() {
  for (auto& r : colliders_)
    if (r->fixture && triggerSetting(*r) != r->trigger) {
      r->dropped = true;
      structureDirty_ = true;
    }
}

void PhysicsWorld::rebuild() {
  // Bodies come first because ownerOf looks only at records that have a body; colliders are then
  // matched to the bodies that exist now.
  for (auto& r : bodies_) {
    bool want = r->rb && !r->rb->object().pendingDestroy() && r->rb->isActiveAndEnabled();
    if (want && !r->body)
      createBody(*r);
    else if (!want && r->body)
      destroyBody(*r);
  }
  for (auto& r : colliders_) {
    bool want = alive(*r);
    BodyRecord* owner = want && !r->is2D ? ownerOf(r->comp->object()) : nullptr;
    // A fixture cannot move to another body, so a change of owner, as after reparenting, means
    // destroying it and making a new one.
    if (r->fixture && (r->dropped || !want || owner != r->owner)) destroyFixture(*r);
    r->dropped = false;
    if (want && !r->fixture) createFixture(*r, owner);
  }
  // Cleared last, since destroyBody above sets it again.
  structureDirty_ = false;
}

void PhysicsWorld::createBody(BodyRecord& rec) {
  Rigidbody& rb = *rec.rb;
  GameObject& o = rb.object();
  auto pose = poseOf(o);
  if (!pose) {
    logOnce(rec.warned,
            "Physics: '" + o.name() + "' has a position or rotation that is not a number or out of range; its body starts at 0, 0");
    pose = Pose{};
  }
  b2BodyDef def;
  def.type = rb.isKinematic ? b2_kinematicBody : b2_dynamicBody;
  def.position.Set(pose->x, pose->y);
  def.angle = pose->angle;
  def.linearVelocity.Set(rb.pendingVelocity_.x, rb.pendingVelocity_.y);
  def.linearDamping = std::isfinite(rb.drag) && rb.drag > 0 ? rb.drag : 0;
  def.gravityScale = rb.useGravity ? 1.0f : 0.0f;
  def.fixedRotation = rb.freezeRotation;
  // A sleeping body misses triggers that move onto it and transforms moved by code.
  def.allowSleep = false;
  rec.body = main_->CreateBody(&def);
  rec.kinematic = rb.isKinematic;
  rec.fixedRotation = rb.freezeRotation;
  rec.pose = *pose;
  // Taken now so that the coming syncBodies does not read the fresh body as one moved by code.
  rec.stamp.take(o);
  rec.hasEvaluated = false;
  rec.massDirty = true;
}

void PhysicsWorld::destroyBody(BodyRecord& rec) {
  if (rec.rb) {
    // Kept on the component, so a body switched off and on again resumes with the velocity it had.
    b2Vec2 v = rec.body->GetLinearVelocity();
    rec.rb->pendingVelocity_ = {v.x, v.y};
  }
  // Its fixtures go with it; those colliders come back as static ones (or on another body) at the next rebuild.
  for (auto& c : colliders_)
    if (c->owner == &rec) {
      c->fixture = nullptr;
      c->owner = nullptr;
      c->hasEvaluated = false;
    }
  main_->DestroyBody(rec.body);
  rec.body = nullptr;
  rec.hasEvaluated = false;
  structureDirty_ = true;
}

// Puts the collider on its owner's body, or on a new body of its own when owner is null. A box out
// of range gets no fixture, and a later rebuild tries it again.
void PhysicsWorld::createFixture(ColliderRecord& rec, BodyRecord* owner) {
  refreshBox(rec);
  if (!rec.box.inRange()) {
    logOnce(rec.warned, "Physics: collider of '" + rec.comp->object().name() +
                            "' has a position, rotation, scale or size that is not a number or out of range; it is left out");
    return;
  }
  rec.trigger = triggerSetting(rec);
  b2PolygonShape shape;
  b2FixtureDef fd;
  // CreateFixture copies the shape, so a local one will do, but it must be filled by SetAsBox
  // before that call.
  fd.shape = &shape;
  fd.density = 0;  // the Rigidbody's mass is set whole, not summed from its boxes
  fd.isSensor = rec.is2D || rec.trigger;
  if (!rec.is2D) fd.friction = static_cast<const BoxCollider*>(rec.comp)->friction;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&rec);
  if (owner) {
    rec.shape = keyInBody(rec.box, owner->pose);
    shape.SetAsBox(rec.shape.halfX, rec.shape.halfY, b2Vec2(rec.shape.x, rec.shape.y), rec.shape.angle);
    rec.fixture = owner->body->CreateFixture(&fd);
    rec.owner = owner;
    // The moment of inertia depends on the body's boxes, so it has to be worked out again.
    owner->massDirty = true;
  } else {
    rec.shape = ownKey(rec.box);
    rec.ownPose = {rec.box.centre.x, rec.box.centre.y, rec.box.angle};
    b2BodyDef def;
    // 2D colliders follow their transforms; Box2D pairs only dynamic bodies with the rest.
    def.type = rec.is2D ? b2_dynamicBody : b2_staticBody;
    def.position.Set(rec.ownPose.x, rec.ownPose.y);
    def.angle = rec.ownPose.angle;
    def.gravityScale = 0;
    def.fixedRotation = true;
    def.allowSleep = false;
    rec.ownBody = (rec.is2D ? flat_ : main_)->CreateBody(&def);
    shape.SetAsBox(rec.shape.halfX, rec.shape.halfY);
    rec.fixture = rec.ownBody->CreateFixture(&fd);
  }
  rec.syncedSerial = rec.boxSerial;
  rec.hasEvaluated = false;
}

void PhysicsWorld::destroyFixture(ColliderRecord& rec) {
  // On a shared body only this fixture goes; a body of the collider's own is destroyed whole and
  // takes its fixture along.
  if (rec.owner) {
    if (rec.owner->body && rec.fixture) {
      rec.owner->body->DestroyFixture(rec.fixture);
      rec.owner->massDirty = true;
    }
  } else if (rec.ownBody) {
    (rec.is2D ? flat_ : main_)->DestroyBody(rec.ownBody);
  }
  rec.fixture = nullptr;
  rec.ownBody = nullptr;
  rec.owner = nullptr;
  rec.hasEvaluated = false;
}

void PhysicsWorld::applySettings(BodyRecord& rec) {
  Rigidbody& rb = *rec.rb;
  b2Body& body = *rec.body;
  // Settings are compared with what Box2D was last given, as the public fields can be written at
  // any time. Changing the type or fixed rotation makes Box2D recompute the mass from the
  // fixtures, whose density is 0, so the mass must be set again.
  if (rb.isKinematic != rec.kinematic) {
    body.SetType(rb.isKinematic ? b2_kinematicBody : b2_dynamicBody);
    rec.kinematic = rb.isKinematic;
    rec.massDirty = true;
  }
  if (rb.freezeRotation != rec.fixedRotation) {
    body.SetFixedRotation(rb.freezeRotation);
    rec.fixedRotation = rb.freezeRotation;
    rec.massDirty = true;
  }
  float gravity = rb.useGravity ? 1.0f : 0.0f;
  if (body.GetGravityScale() != gravity) {
    body.SetGravityScale(gravity);
    body.SetAwake(true);
  }
  float damping = std::isfinite(rb.drag) && rb.drag > 0 ? rb.drag : 0;
  if (body.GetLinearDamping() != damping) body.SetLinearDamping(damping);
  if (rb.mass != rec.mass) rec.massDirty = true;
  if (rec.massDirty) applyMass(rec);
}

void PhysicsWorld::applyMass(BodyRecord& rec) {
  rec.massDirty = false;
  rec.mass = rec.rb->mass;
  if (rec.body->GetType() != b2_dynamicBody) return;
  float mass = rec.mass;
  if (!std::isfinite(mass) || mass <= 0) {
    logOnce(rec.warned, "Physics: '" + rec.rb->object().name() + "' has a mass that is not above 0; it weighs 1");
    mass = 1;
  }
  b2MassData md;
  md.mass = mass;
  // The centre of mass is the object's origin, wherever its boxes lie.
  md.center.SetZero();
  md.I = 0;
  if (!rec.fixedRotation) {
    // Each box a solid plate with an even share of the mass.
    float sum = 0;
    int n = 0;
    for (b2Fixture* f = rec.body->GetFixtureList(); f; f = f->GetNext()) {
      const ShapeKey& k = recordOf(f)->shape;
      // Inertia per unit of mass: a plate about its own centre, plus its squared distance from the
      // body's origin. One 2 × 1 box at x = 3 gives (1 + 0.25) / 3 + 9 ≈ 9.42, so a mass of 2 has
      // an inertia of about 18.8.
      sum += (k.halfX * k.halfX + k.halfY * k.halfY) / 3 + k.x * k.x + k.y * k.y;
      ++n;
    }
    // With no boxes, 1/6 is the value of a 1 × 1 plate.
    md.I = mass * (n ? sum / static_cast<float>(n) : 1.0f / 6);
  }
  rec.body->SetMassData(&md);
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::fixedStep(float dt) {
  purgeForgotten();
  noticeTriggerChanges();
  if (structureDirty_) rebuild();
  syncBodies();
  syncColliders();
  sweepMovers();
  noteEvaluated();
  // Lets onContact queue events for the two Step calls alone.
  stepping_ = true;
  main_->Step(dt, kVelocityIterations, kPositionIterations);
  flat_->Step(dt, 1, 1);  // nothing solid there: overlaps only
  stepping_ = false;
  writeBack();
  deliver();
}

void PhysicsWorld::syncBodies() {
  for (auto& up : bodies_) {
    BodyRecord& r = *up;
    if (!r.rb || !r.body) continue;
    applySettings(r);
    GameObject& o = r.rb->object();
    // Moved by code, a tween or a drag since the last write-back: teleport there.
    if (!r.stamp.matches(o)) {
      // Taken even if the pose proves bad, so the same transform is not examined again each step.
      // A change that leaves the pose alone, such as depth or scale, moves no body.
      r.stamp.take(o);
      auto pose = poseOf(o);
      if (!pose) {
        logOnce(r.warned,
                "Physics: '" + o.name() + "' has a position or rotation that is not a number or out of range; its body stays put");
      } else if (*pose != r.pose) {
        r.body->SetTransform(b2Vec2(pose->x, pose->y), pose->angle);
        r.pose = *pose;
      }
    }
    // Applied at the centre, once, now that there is a body to take it.
    if (!(r.pendingForce == Vec2{})) {
      r.body->ApplyForceToCenter(b2Vec2(r.pendingForce.x, r.pendingForce.y), true);
      r.pendingForce = {};
    }
  }
}

// Recomputes the world box if the settings or the transform changed, and returns whether it did.
// The serial goes up each time, which lets syncColliders notice a refresh made by someone else.
bool PhysicsWorld::refreshBox(ColliderRecord& rec) {
  const GameObject& o = *rec.object;
  Vec3 centre = centreSetting(rec);
  Vec2 size = sizeSetting(rec);
  float turn = rec.is2D ? 0.0f : static_cast<const BoxCollider*>(rec.comp)->angle;
  if (rec.boxValid && centre == rec.boxCentre && size == rec.boxSize && turn == rec.boxTurn && rec.stamp.matches(o))
    return false;
  rec.box = physics_detail::worldBox(o.worldMatrix(), centre, size);
  if (!rec.is2D) rec.box.angle += turn * kDegToRad;
  rec.stamp.take(o);
  rec.boxCentre = centre;
  rec.boxSize = size;
  rec.boxTurn = turn;
  rec.boxValid = true;
  ++rec.boxSerial;
  return true;
}

void PhysicsWorld::syncColliders() {
  for (auto& up : colliders_) {
    ColliderRecord& r = *up;
    if (!r.comp || !r.fixture) continue;
    refreshBox(r);
    // The result of refreshBox is not enough here: pick or screenCentre may have refreshed the box
    // since the last step, and Box2D would miss that change.
    if (r.boxSerial == r.syncedSerial) continue;
    // The synced serial is left behind on purpose, so the box is looked at again on later steps
    // until it is back in range.
    if (!r.box.inRange()) {
      logOnce(r.warned, "Physics: collider of '" + r.comp->object().name() +
                            "' has a position, rotation, scale or size that is not a number or out of range; it stays where it was");
      continue;
    }
    r.syncedSerial = r.boxSerial;
    if (r.owner) {
      // Measured against the owner's pose, a box that merely rode along with its body comes out
      // nearly the same and is skipped.
      ShapeKey k = keyInBody(r.box, r.owner->pose);
      if (k.near(r.shape)) continue;
      r.shape = k;
      setShape(*r.fixture, k);
      refreshBroadPhase(*r.owner->body);
      if (!r.owner->fixedRotation) r.owner->massDirty = true;
    } else {
      ShapeKey k = ownKey(r.box);
      bool reshaped = !k.near(r.shape);
      if (reshaped) {
        r.shape = k;
        setShape(*r.fixture, k);
      }
      Pose p{r.box.centre.x, r.box.centre.y, r.box.angle};
      // A reshaped box is set even where it stands, because SetTransform also refreshes its bounds
      // in the broad phase.
      if (p != r.ownPose || reshaped) {
        r.ownBody->SetTransform(b2Vec2(p.x, p.y), p.angle);
        r.ownPose = p;
      }
    }
  }
}

// Box2D tests overlaps at the start of a step, so a trigger lying between two such places goes
// unseen. This compares where each mover was last tested with where it is now, and must run before
// noteEvaluated overwrites the former.
void PhysicsWorld::sweepMovers() {
  passed_.clear();
  for (auto& r : bodies_)
    if (r->body && r->hasEvaluated)
      physics_detail::findPassed(*main_, *r->body, r->evaluated, kMaxSweep, countsMain, nearby_, passed_);
  queuePassed(false);
  passed_.clear();
  for (auto& r : colliders_)
    if (r->is2D && r->ownBody && r->hasEvaluated)
      physics_detail::findPassed(*flat_, *r->ownBody, r->evaluated, kMaxSweep, countsFlat, nearby_, passed_);
  queuePassed(true);
}

void PhysicsWorld::queuePassed(bool flat) {
  for (size_t i = 0; i < passed_.size(); ++i) {
    auto [a, b] = passed_[i];
    // Two movers may each find the other.
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = passed_[j].first == b && passed_[j].second == a;
    // The same two fixtures in reverse order were queued already; a second entry would report one
    // passage twice.
    if (seen) continue;
    ColliderRecord* ra = recordOf(a);
    ColliderRecord* rb = recordOf(b);
    if (flat) {
      if (!ra->trigger) std::swap(ra, rb);
      // The 2D world has no exit event, so entering is all there is to report.
      contacts_.push_back({ContactKind::TriggerEnter2D, ra, rb});
    } else {
      if (!a->IsSensor()) std::swap(ra, rb);
      contacts_.push_back({ContactKind::TriggerEnter, ra, rb});
      // The mover is already past the trigger, so enter and exit are queued together, in that
      // order, to keep handlers that count them balanced.
      contacts_.push_back({ContactKind::TriggerExit, ra, rb});
    }
  }
}

// Runs just before Step, so it holds the places where that step tests contacts. writeBack uses the
// same values to tell what the step moved.
void PhysicsWorld::noteEvaluated() {
  for (auto& r : bodies_)
    if (r->body) {
      r->evaluated = r->body->GetTransform();
      r->evaluatedAngle = r->body->GetAngle();
      r->hasEvaluated = true;
    }
  for (auto& r : colliders_)
    if (r->is2D && r->ownBody) {
      r->evaluated = r->ownBody->GetTransform();
      r->hasEvaluated = true;
    }
}

void PhysicsWorld::onContact(b2Fixture* a, b2Fixture* b, bool begin, bool flat) {
  if (!stepping_) return;  // our own rebuilds end contacts too; those are no events
  ColliderRecord* ra = recordOf(a);
  ColliderRecord* rb = recordOf(b);
  if (!ra || !rb) return;
  if (flat) {
    // Two 2D colliders that are both plain boxes give no event, and neither does the end of an
    // overlap.
    if (!begin || (!ra->trigger && !rb->trigger)) return;
    if (!ra->trigger) std::swap(ra, rb);
    contacts_.push_back({ContactKind::TriggerEnter2D, ra, rb});
  } else if (a->IsSensor() || b->IsSensor()) {
    // The trigger goes first; if both sides are triggers, Box2D's order stays.
    if (!a->IsSensor()) std::swap(ra, rb);
    contacts_.push_back({begin ? ContactKind::TriggerEnter : ContactKind::TriggerExit, ra, rb});
  } else if (begin) {
    contacts_.push_back({ContactKind::CollisionEnter, ra, rb});
  }
}

void PhysicsWorld::writeBack() {
  for (auto& up : bodies_) {
    BodyRecord& r = *up;
    if (!r.rb || !r.body) continue;
    b2Vec2 p = r.body->GetPosition();
    float a = r.body->GetAngle();
    // A body the step did not move is not written, which leaves its object's transform exactly as
    // the game set it.
    bool moved = !(p == r.evaluated.p);
    bool turned = !r.fixedRotation && a != r.evaluatedAngle;
    if (!moved && !turned) continue;
    GameObject& o = r.rb->object();
    if (moved) {
      // z stays as the game set it: depth only orders the drawing.
      if (!o.parent())
        o.setLocalPosition({p.x, p.y, o.localPosition().z});
      else
        o.setPosition({p.x, p.y, o.position().z});
    }
    if (turned) {
      Vec3 e = o.localEulerAngles();
      // Only the turn made in this step is added, so a parent's rotation stays out of the local
      // angle: going from 0.10 to 0.15 rad adds about 2.9°.
      e.z += (a - r.evaluatedAngle) * kRadToDeg;
      o.setLocalEulerAngles(e);
    }
    // Without a new stamp and pose, the next syncBodies would take this write for a move by code
    // and teleport the body.
    r.stamp.take(o);
    if (auto pose = poseOf(o)) r.pose = *pose;
  }
}

// ---------------------------------------------------------------- delivery

void PhysicsWorld::deliver() {
  if (contacts_.empty()) return;
  // Handlers run over a separate list, so the loop does not depend on what happens to contacts_
  // meanwhile. Swapping also lets both vectors keep their memory.
  batch_.swap(contacts_);
  // Handlers read the fixed step as deltaTime: the engine holds it through all of the frame's fixed steps.
  for (const Contact& c : batch_) {
    // Checked once per contact: what a handler of one side does to the pair
    // (removing itself, switching its collider off) does not hide the contact from the other side.
    if (!alive(*c.first) || !alive(*c.second)) continue;
    deliverTo(*c.first, *c.second, c.kind);
    deliverTo(*c.second, *c.first, c.kind);
  }
  batch_.clear();
}

void PhysicsWorld::deliverTo(ColliderRecord& self, ColliderRecord& other, ContactKind kind) {
  if (!self.comp || !other.comp) return;
  GameObject& object = self.comp->object();
  // A handler may add or remove behaviours of this object.
  std::vector<Behaviour*> receivers;
  receivers.reserve(object.behaviours().size());
  for (auto& b : object.behaviours()) receivers.push_back(b.get());
  // The null checks below come before the use of object, which may have been freed along with its
  // collider.
  for (Behaviour* b : receivers) {
    // A handler that loads a scene at once frees both objects; one that destroys this object ends its contacts.
    if (!self.comp || !other.comp || object.pendingDestroy()) return;
    auto& list = object.behaviours();
    // Compares addresses without touching b, since a behaviour removed by an earlier handler may
    // be gone.
    bool attached = std::any_of(list.begin(), list.end(), [&](auto& p) { return p.get() == b; });
    if (!attached || !b->isActiveAndEnabled()) continue;
    GameObject& with = other.comp->object();
    switch (kind) {
      case ContactKind::TriggerEnter:
        b->onTriggerEnter(with);
        break;
      case ContactKind::TriggerExit:
        b->onTriggerExit(with);
        break;
      case ContactKind::CollisionEnter:
        b->onCollisionEnter(with);
        break;
      case ContactKind::TriggerEnter2D:
        b->onTriggerEnter2D(with);
        break;
    }
  }
}

// ---------------------------------------------------------------- pointer

std::optional<System::Hit> PhysicsWorld::pick(Vec2 screen) {
  // Finds the nearest box under a screen point, the one with the smallest z, among the live
  // colliders of both worlds. Without a main camera there is no hit.
  Camera* camera = Camera::main_(engine_);
  if (!camera) return std::nullopt;
  Vec2 at = camera->screenToWorld({screen.x, screen.y, 0}).xy();
  ColliderRecord* best = nullptr;
  for (auto& up : colliders_) {
    ColliderRecord& r = *up;
    if (!alive(r)) continue;
    // The transform may have changed since the last fixed step, so the box is brought up to date
    // before the test.
    refreshBox(r);
    if (!r.box.contains(at)) continue;
    // On equal depth the later one wins: it was made later and is drawn on top.
    if (!best || r.box.centre.z <= best->box.centre.z) best = &r;
  }
  if (!best) return std::nullopt;
  return Hit{&best->comp->object(), best->box.centre.z};
}

std::optional<Vec2> PhysicsWorld::screenCentre(GameObject& object) {
  Camera* camera = Camera::main_(engine_);
  if (!camera) return std::nullopt;
  ColliderRecord* found = nullptr;
  for (auto& up : colliders_) {
    ColliderRecord& r = *up;
    if (!r.comp || &r.comp->object() != &object) continue;
    // The first collider found is replaced only by a live one when it is not live itself. An
    // object whose colliders are all switched off therefore still has a centre.
    if (!found || (alive(r) && !alive(*found))) found = &r;
  }
  if (!found) return std::nullopt;
  refreshBox(*found);
  return camera->worldToScreen(found->box.centre).xy();
}

}  // namespace eng
