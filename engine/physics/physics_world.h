#pragma once
// The physics service: the two Box2D worlds, the bodies and colliders of the
// scene's components, the transform sync both ways, contact delivery after
// each fixed step and pointer picking over colliders. Created on first use
// (engine.system<PhysicsWorld>()), which the first physics component does.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/system.h"

class b2World;
class b2Body;
class b2Fixture;
struct b2Transform;

namespace eng {

class Engine;

namespace physics_detail {
class ContactGatherer;
struct Contact;
enum class ContactKind : int;
}  // namespace physics_detail

class PhysicsWorld : public System {
 public:
  static constexpr int kOrder = system_order::kPhysics;
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// One fixed step: transforms to bodies, both worlds step, poses back to
  /// transforms, then the contacts gathered are delivered.
  void fixedStep(float dt) override;
  void objectDestroyed(GameObject& object) override;
  void behaviourDestroyed(Behaviour& behaviour) override;
  /// The collider nearest the viewer (smallest world z) under a screen point,
  /// among enabled colliders of both worlds, triggers included.
  std::optional<Hit> pick(Vec2 screen) override;
  /// The centre of the object's collider on screen.
  std::optional<Vec2> screenCentre(GameObject& object) override;

  // Used by the components.
  void addBody(Rigidbody& rb);
  void addCollider(Collider& collider);
  /// A body or collider was switched on or off: bodies are rebuilt before the next step.
  void structureChanged() { structureDirty_ = true; }
  void colliderSwitchedOff(physics_detail::ColliderRecord* record);
  /// Drops the Box2D side of a component that is going away.
  void forget(Behaviour& behaviour);
  void logOnce(bool& warned, const std::string& text);

  /// Box2D bodies in the main world (tests).
  int bodyCount() const;

 private:
  friend class physics_detail::ContactGatherer;
  using BodyRecord = physics_detail::BodyRecord;
  using ColliderRecord = physics_detail::ColliderRecord;

  void purgeForgotten();
  void noticeTriggerChanges();
  void rebuild();
  void createBody(BodyRecord& rec);
  void destroyBody(BodyRecord& rec);
  void createFixture(ColliderRecord& rec, BodyRecord* owner);
  void destroyFixture(ColliderRecord& rec);
  BodyRecord* ownerOf(const GameObject& object) const;
  void applySettings(BodyRecord& rec);
  void applyMass(BodyRecord& rec);
  void syncBodies();
  void syncColliders();
  void sweepMovers();
  void queuePassed(bool flat);
  void noteEvaluated();
  void writeBack();
  void deliver();
  void deliverTo(ColliderRecord& self, ColliderRecord& other, physics_detail::ContactKind kind);

  bool alive(const ColliderRecord& rec) const;
  /// The collider's world box, refreshed when its transform or settings changed; true when it changed.
  bool refreshBox(ColliderRecord& rec);

  void onContact(b2Fixture* a, b2Fixture* b, bool begin, bool flat);

  Engine& engine_;
  std::unique_ptr<physics_detail::ContactGatherer> gatherMain_, gatherFlat_;
  std::unique_ptr<b2World> main_;
  std::unique_ptr<b2World> flat_;  // the 2D world
  std::vector<std::unique_ptr<BodyRecord>> bodies_;
  std::vector<std::unique_ptr<ColliderRecord>> colliders_;
  std::vector<physics_detail::Contact> contacts_;  // gathered in this step
  std::vector<physics_detail::Contact> batch_;     // going out now
  std::vector<std::pair<b2Fixture*, b2Fixture*>> passed_;
  std::vector<b2Fixture*> nearby_;  // the sweep's scratch
  bool structureDirty_ = true;
  bool anyForgotten_ = false;  // forgotten records are erased at the start of the next step, never mid-delivery
  bool stepping_ = false;      // contact callbacks count only inside Step
};

}  // namespace eng
