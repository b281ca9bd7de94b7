/*
 * Turns each object's local position, scale and Euler angles into world values on demand by
 * walking up the parent chain; no world value is stored here. Positions go through composed
 * matrices, whereas world angles and axes come from the plain sum of Euler angles up the chain, so
 * the two need not agree for turns about different axes. Renames and activation changes are passed
 * to the engine once the object holds its new state.
 */
#include "engine/object.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/behaviour.h"
#include "engine/engine.h"

namespace eng {

namespace {
// out must not be a or b, since it is written while both are still being read.
void matMul(const float a[3][3], const float b[3][3], float out[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}
Vec3 matApply(const float m[3][3], Vec3 v) {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}
// For a pure rotation the transpose is the inverse, so this undoes matApply; scale must be taken
// off separately.
Vec3 matApplyTransposed(const float m[3][3], Vec3 v) {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}
float safeInverse(float s) { return std::fabs(s) < 1e-12f ? 0.0f : 1.0f / s; }
}  // namespace

namespace {
// Most objects turn about z alone: a zero angle needs no sine or cosine,
// whose values there are exactly 1 and the (signed) zero itself.
void cosSin(float deg, float& c, float& s) {
  const float r = deg * kDegToRad;
  if (r == 0) {
    c = 1;
    s = r;
  } else {
    c = std::cos(r);
    s = std::sin(r);
  }
}
}  // namespace

// Vectors are columns, so the rightmost factor acts first: ry * rx * rz turns about z before x and
// y. With e = (0, 0, 90) the x axis lands on (0, 1, 0).
void eulerToMatrix(Vec3 e, float out[3][3]) {
  float cx, sx, cy, sy, cz, sz;
  cosSin(e.x, cx, sx);
  cosSin(e.y, cy, sy);
  cosSin(e.z, cz, sz);
  const float rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
  const float rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  const float ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
  float yx[3][3];
  matMul(ry, rx, yx);
  matMul(yx, rz, out);
}

float wrapDegrees(float deg) {
  if (deg >= 0.0f && deg < 360.0f) return deg;  // most angles: fmod would return them as they are
  // fmod keeps the sign, so -90 stays -90 and the next step makes it 270.
  float w = std::fmod(deg, 360.0f);
  if (w < 0) w += 360.0f;
  // Adding 360 to a tiny negative such as -1e-9 rounds to exactly 360, which must become 0 to stay
  // in range.
  if (w >= 360.0f) w -= 360.0f;
  return w;
}

Vec3 Affine::apply(Vec3 p) const { return matApply(m, p) + t; }
// The child's origin goes through the whole parent transform: a parent at x 10 with scale 2 puts a
// child at local x 1 at x 12.
Affine Affine::then(const Affine& child) const {
  Affine out;
  matMul(m, child.m, out.m);
  out.t = apply(child.t);
  return out;
}

GameObject::GameObject(Engine& engine, std::string name, uint32_t id)
    : engine_(engine), id_(id), name_(std::move(name)) {}

void GameObject::setName(std::string name) {
  if (name == name_) return;
  std::string old = std::exchange(name_, std::move(name));
  engine_.renamed(*this, old);
}

// Defined here because destroying the behaviours needs the full Behaviour type, which the header
// only declares.
GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void GameObject::setActive(bool active) {
  if (active == active_) return;
  // Under an inactive ancestor the flip changes nothing in the hierarchy, so the engine is told
  // only when before and after differ.
  bool before = activeInHierarchy();
  active_ = active;
  ++engine_.findEpoch_;
  bool after = activeInHierarchy();
  if (before != after) engine_.activationChanged(*this, after);
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // never make a loop
  // Read while the old chain is still linked; after the switch position() would answer for the new
  // parent.
  Vec3 world = position();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  ++transformWrites_;  // its world transform comes from another chain now
  ++engine_.findEpoch_;  // its activity in the hierarchy may have changed
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) setPosition(world);
}

Affine GameObject::localMatrix() const {
  Affine a;
  float r[3][3];
  eulerToMatrix(localEuler_, r);
  for (int row = 0; row < 3; ++row) {
    a.m[row][0] = r[row][0] * localScale_.x;
    a.m[row][1] = r[row][1] * localScale_.y;
    a.m[row][2] = r[row][2] * localScale_.z;
  }
  a.t = localPos_;
  return a;
}

Affine GameObject::worldMatrix() const {
  return parent_ ? parent_->worldMatrix().then(localMatrix()) : localMatrix();
}

Vec3 GameObject::position() const { return parent_ ? parent_->worldMatrix().apply(localPos_) : localPos_; }

void GameObject::setPosition(Vec3 world) { setLocalPosition(parent_ ? parent_->inverseTransformPoint(world) : world); }

// Undoes the chain from the root down, taking off translation, then rotation, then scale at each
// level, the reverse of localMatrix(). At x 10 with scale 2, world x 12 gives (12 - 10) / 2 = 1.
Vec3 GameObject::inverseTransformPoint(Vec3 world) const {
  Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
  float r[3][3];
  eulerToMatrix(localEuler_, r);
  Vec3 q = matApplyTransposed(r, p - localPos_);
  return {q.x * safeInverse(localScale_.x), q.y * safeInverse(localScale_.y), q.z * safeInverse(localScale_.z)};
}

Vec3 GameObject::eulerAngles() const {
  Vec3 sum;
  for (const GameObject* o = this; o; o = o->parent_) sum = sum + o->localEuler_;
  return {wrapDegrees(sum.x), wrapDegrees(sum.y), wrapDegrees(sum.z)};
}

// The stored angles are not wrapped: under parents summing to 350, a world angle of 10 is kept as
// -340, and eulerAngles() adds them back to 10.
void GameObject::setEulerAngles(Vec3 world) {
  Vec3 parentSum;
  for (const GameObject* o = parent_; o; o = o->parent_) parentSum = parentSum + o->localEuler_;
  setLocalEulerAngles(world - parentSum);
}

namespace {
Vec3 worldAxis(const GameObject& o, Vec3 axis) {
  Vec3 sum;
  for (const GameObject* p = &o; p; p = p->parent()) sum = sum + p->localEulerAngles();
  float r[3][3];
  eulerToMatrix(sum, r);
  return matApply(r, axis);
}
}  // namespace

Vec3 GameObject::forward() const { return worldAxis(*this, {0, 0, 1}); }
Vec3 GameObject::right() const { return worldAxis(*this, {1, 0, 0}); }
Vec3 GameObject::up() const { return worldAxis(*this, {0, 1, 0}); }

void GameObject::lookAt(Vec3 worldPoint) {
  Vec3 d = (worldPoint - position()).normalized();
  if (d == Vec3{}) return;
  // A positive x turn tips +z downwards, hence the minus: a point straight above gives pitch -90.
  // The clamp keeps rounding just past 1 from making asin return NaN.
  float pitch = -std::asin(std::clamp(d.y, -1.0f, 1.0f)) * kRadToDeg;
  float yaw = std::atan2(d.x, d.z) * kRadToDeg;
  setEulerAngles({pitch, yaw, 0});
}

void GameObject::translate(Vec3 delta, bool selfSpace) {
  Vec3 worldDelta = delta;
  if (selfSpace) {
    Vec3 sum;
    for (const GameObject* p = this; p; p = p->parent_) sum = sum + p->localEuler_;
    float r[3][3];
    eulerToMatrix(sum, r);
    worldDelta = matApply(r, delta);
  }
  setPosition(position() + worldDelta);
}

void GameObject::rotate(Vec3 eulerDeg) { setLocalEulerAngles(localEuler_ + eulerDeg); }

Behaviour* GameObject::get(std::string_view typeName) const {
  // Behaviours marked for destruction are passed over here, which the template get<T>() does not
  // do.
  for (auto& b : behaviours_)
    if (b->typeName() == typeName && !b->pendingDestroy_) return b.get();
  return nullptr;
}

Behaviour* GameObject::add(std::string_view typeName) {
  const TypeInfo* type = engine_.registry().find(typeName);
  if (!type) {
    engine_.log().error("No behaviour type named '" + std::string(typeName) + "' to add to '" + name_ + "'");
    return nullptr;
  }
  auto made = type->make();
  Behaviour* raw = made.get();
  engine_.attach(*this, std::move(made), *type, true);
  return raw;
}

}  // namespace eng
