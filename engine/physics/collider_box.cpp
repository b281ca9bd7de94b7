/*
 * Lays an object's box into the x–y plane as an oriented rectangle, and notes the write counts up
 * its parent chain so that a caller can tell whether the transform behind it has changed.
 */
#include "engine/physics/collider_box.h"

#include <cmath>

namespace eng::physics_detail {

namespace {
constexpr float kAxisEpsilon = 1e-12f;
}

bool WorldBox::contains(Vec2 p) const {
  float c = std::cos(angle), s = std::sin(angle);
  float dx = p.x - centre.x, dy = p.y - centre.y;
  // Turns the offset by -angle into the box's own axes; points on the edge count as inside.
  float u = dx * c + dy * s, v = -dx * s + dy * c;
  return std::fabs(u) <= halfX && std::fabs(v) <= halfY;
}

bool WorldBox::inRange() const {
  // Written so that a NaN fails every test.
  return std::fabs(centre.x) <= kMaxCoordinate && std::fabs(centre.y) <= kMaxCoordinate && std::isfinite(centre.z) &&
         std::isfinite(angle) && halfX <= kMaxHalfExtent && halfY <= kMaxHalfExtent;
}

WorldBox worldBox(const Affine& world, Vec3 centre, Vec2 size) {
  WorldBox box;
  box.centre = world.apply(centre);
  float ax = world.m[0][0], ay = world.m[1][0];  // the object's x axis in the world
  float bx = world.m[0][1], by = world.m[1][1];  // its y axis
  float lengthX = std::sqrt(ax * ax + ay * ay), lengthY = std::sqrt(bx * bx + by * by);
  // The x axis gives the angle unless it has collapsed; then the y axis minus a quarter turn does,
  // so a y axis pointing up gives 0.
  if (lengthX > kAxisEpsilon)
    box.angle = std::atan2(ay, ax);
  else if (lengthY > kAxisEpsilon)
    box.angle = std::atan2(by, bx) - 1.5707963267948966f;
  box.halfX = lengthX * std::fabs(size.x) * 0.5f;
  box.halfY = lengthY * std::fabs(size.y) * 0.5f;
  return box;
}

bool TransformStamp::matches(const GameObject& object) const {
  size_t i = 0;
  for (const GameObject* o = &object; o; o = o->parent(), ++i) {
    if (i >= count_) return false;
    const Level& l = at(i);
    if (l.object != o || l.writes != o->transformWrites()) return false;
  }
  // Catches a chain that has grown shorter; a cleared stamp matches no object.
  return i == count_;
}

void TransformStamp::take(const GameObject& object) {
  count_ = 0;
  deeper_.clear();
  for (const GameObject* o = &object; o; o = o->parent(), ++count_) {
    Level l{o, o->transformWrites()};
    if (count_ < kInline)
      near_[count_] = l;
    else
      deeper_.push_back(l);
  }
}

}  // namespace eng::physics_detail
