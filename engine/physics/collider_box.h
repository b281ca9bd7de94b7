#pragma once
// Where a collider's box lies in the world, seen in the x–y plane, and a
// cheap way to tell that an object's transform has not changed since then.
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng::physics_detail {

/// Beyond these (world units) a position or a box is a content mistake; a
/// body or collider given one is left where it was and the mistake logged.
constexpr float kMaxCoordinate = 1e5f;
constexpr float kMaxHalfExtent = 1e4f;

/// An oriented box in world units. `centre.z` is its depth (smaller is nearer the viewer).
struct WorldBox {
  Vec3 centre;
  float angle = 0;  ///< radians, direction of the box's own x axis
  float halfX = 0, halfY = 0;

  bool contains(Vec2 p) const;
  /// Finite and inside the range Box2D works in (a huge box trips its asserts).
  bool inRange() const;
  friend bool operator==(const WorldBox&, const WorldBox&) = default;
};

/// The box of local size `size` centred at local point `centre` of an object
/// whose world matrix is `world`: it turns with the object's z rotation and
/// scales with the length of each world axis (so a mirrored or zero z scale is harmless).
WorldBox worldBox(const Affine& world, Vec3 centre, Vec2 size);

/// The objects up an object's parent chain and their counts of transform
/// changes, as last taken. Comparing them is much cheaper than building world
/// matrices (or comparing nine floats a level) for colliders that stand still.
class TransformStamp {
 public:
  bool matches(const GameObject& object) const;
  void take(const GameObject& object);
  void clear() {
    count_ = 0;
    deeper_.clear();
  }

 private:
  struct Level {
    const GameObject* object = nullptr;
    uint32_t writes = 0;
  };
  static constexpr size_t kInline = 4;  // deeper chains are rare: the rest go to deeper_
  const Level& at(size_t i) const { return i < kInline ? near_[i] : deeper_[i - kInline]; }
  Level near_[kInline];
  size_t count_ = 0;
  std::vector<Level> deeper_;
};

}  // namespace eng::physics_detail
