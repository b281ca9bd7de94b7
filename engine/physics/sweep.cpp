/*
 * Narrows down what a moved body may have crossed, cheap tests first. For each of its fixtures, a
 * broad-phase query over the whole move fills the caller's scratch list; body types, the caller's
 * filter, current contacts and an overlap test at the end pose then drop pairs. A shape cast
 * decides the rest.
 */
#include "engine/physics/sweep.h"

namespace eng::physics_detail {

namespace {

class Gather : public b2QueryCallback {
 public:
  Gather(std::vector<b2Fixture*>& out, const b2Body& self) : out_(out), self_(self) {}
  bool ReportFixture(b2Fixture* fixture) override {
    if (fixture->GetBody() != &self_) out_.push_back(fixture);
    return true;
  }

 private:
  std::vector<b2Fixture*>& out_;
  const b2Body& self_;
};

bool touching(b2Body& body, const b2Fixture* a, const b2Fixture* b) {
  for (b2ContactEdge* e = body.GetContactList(); e; e = e->next) {
    const b2Contact* c = e->contact;
    bool same = (c->GetFixtureA() == a && c->GetFixtureB() == b) || (c->GetFixtureA() == b && c->GetFixtureB() == a);
    // Box2D keeps a contact while the fattened boxes overlap, so finding one doesn't yet prove a
    // touch.
    if (same) return c->IsTouching();
  }
  return false;
}

}  // namespace

void findPassed(const b2World& world, b2Body& body, const b2Transform& from, float maxDistance,
                bool (*counts)(const b2Fixture*, const b2Fixture*), std::vector<b2Fixture*>& nearby,
                std::vector<FixturePair>& out) {
  const b2Transform& to = body.GetTransform();
  b2Vec2 way = to.p - from.p;
  float length2 = way.LengthSquared();
  // Squared lengths save a root: with maxDistance 5, a move of (3, 4) gives 25 and is swept, (3,
  // 4.1) gives 25.81 and is not.
  if (length2 < 1e-12f || length2 > maxDistance * maxDistance) return;
  for (b2Fixture* mine = body.GetFixtureList(); mine; mine = mine->GetNext()) {
    b2AABB start, end, swept;
    mine->GetShape()->ComputeAABB(&start, from, 0);
    mine->GetShape()->ComputeAABB(&end, to, 0);
    swept.Combine(start, end);
    // Shared by all fixtures of the body, so the previous one's candidates must go first.
    nearby.clear();
    Gather gather(nearby, body);
    world.QueryAABB(&gather, swept);
    for (b2Fixture* other : nearby) {
      // Box2D pairs nothing without a dynamic body; neither does the sweep.
      if (body.GetType() != b2_dynamicBody && other->GetBody()->GetType() != b2_dynamicBody) continue;
      if (!counts(mine, other) || touching(body, mine, other)) continue;
      const b2Transform& at = other->GetBody()->GetTransform();
      if (b2TestOverlap(mine->GetShape(), 0, other->GetShape(), 0, to, at)) continue;  // the step reports it
      b2ShapeCastInput cast;
      cast.proxyA.Set(other->GetShape(), 0);
      cast.proxyB.Set(mine->GetShape(), 0);
      cast.transformA = at;
      // The cast keeps the old rotation all the way; a turn during the move is not followed.
      cast.transformB = from;
      cast.translationB = way;
      b2ShapeCastOutput hit;
      if (b2ShapeCast(&hit, &cast)) out.emplace_back(mine, other);
    }
  }
}

}  // namespace eng::physics_detail
