#pragma once
// Scene objects: a name, a tag, an active flag, a place in the hierarchy,
// a transform and the behaviours attached to it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/math.h"

namespace eng {

class Behaviour;
class Engine;

/// Rotation + scale + translation of one object relative to its parent.
/// Euler angles are in degrees and applied z, then x, then y, so a pure z
/// turn is the usual 2D rotation in the x–y plane.
struct Affine {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // rotation * scale, columns are axes
  Vec3 t;
  Vec3 apply(Vec3 p) const;
  Affine then(const Affine& child) const;  // this * child
};

/// Rotation matrix for Euler angles in degrees (z, then x, then y).
void eulerToMatrix(Vec3 eulerDeg, float out[3][3]);
/// Wraps an angle in degrees into [0, 360).
float wrapDegrees(float deg);

class GameObject {
 public:
  GameObject(Engine& engine, std::string name, uint32_t id);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Engine& engine() const { return engine_; }
  uint32_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }

  // Activation. Behaviours see enable/disable when the object's state in the
  // hierarchy changes; awake runs the first time the object is active.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool active);

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  /// Re-parents; keeps the world position when keepWorld is set (only the
  /// position is preserved, rotation and scale stay local).
  void setParent(GameObject* parent, bool keepWorld = true);

  // Transform, local to the parent.
  Vec3 localPosition() const { return localPos_; }
  void setLocalPosition(Vec3 p) {
    if (!(p == localPos_)) ++transformWrites_;
    localPos_ = p;  // even when equal: -0 stays -0
  }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    if (!(s == localScale_)) ++transformWrites_;
    localScale_ = s;  // even when equal: -0 stays -0
  }
  /// Euler angles as stored (not wrapped), degrees.
  Vec3 localEulerAngles() const { return localEuler_; }
  void setLocalEulerAngles(Vec3 e) {
    if (!(e == localEuler_)) ++transformWrites_;
    localEuler_ = e;  // even when equal: -0 stays -0
  }
  /// Counts changes of the local transform and of the parent, so that a cache
  /// of anything derived from them can tell it is still current without
  /// comparing the values. Writing the value already there is no change (a
  /// NaN always is one).
  uint32_t transformWrites() const { return transformWrites_; }

  // Transform in world space.
  Vec3 position() const;
  void setPosition(Vec3 world);
  /// World Euler angles, each wrapped into [0, 360).
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 world);
  Affine localMatrix() const;
  Affine worldMatrix() const;
  /// World point → this object's local space (zero scales are passed over).
  Vec3 inverseTransformPoint(Vec3 world) const;

  Vec3 forward() const;  // own +z in world space
  Vec3 right() const;    // own +x
  Vec3 up() const;       // own +y
  /// Turns the object so that its forward (+z) axis points at a world point.
  void lookAt(Vec3 worldPoint);
  /// Moves along the object's own axes (selfSpace) or the world axes.
  void translate(Vec3 delta, bool selfSpace = true);
  void rotate(Vec3 eulerDeg);  // adds to the local Euler angles

  // Behaviours.
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }
  template <class T>
  T* get() const {
    for (auto& b : behaviours_) {
      if constexpr (std::is_final_v<T>) {
        // Nothing derives from T: one type compare instead of a walk up each behaviour's bases.
        // Behaviour only declared here: B (always Behaviour) puts the typeid off until get<T> is used.
        using B = std::conditional_t<sizeof(T) != 0, Behaviour, T>;
        if (b && typeid(static_cast<const B&>(*b)) == typeid(T)) return static_cast<T*>(b.get());
      } else if (auto* t = dynamic_cast<T*>(b.get())) {
        return t;
      }
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAll() const {
    std::vector<T*> out;
    for (auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    return out;
  }
  /// The behaviour registered under that type name, or nullptr.
  Behaviour* get(std::string_view typeName) const;
  /// Adds a behaviour of a registered type at run time: awake and enable run
  /// at once (when the object is active), start before its first frame step.
  Behaviour* add(std::string_view typeName);
  template <class T>
  T* add(std::string_view typeName) {
    return dynamic_cast<T*>(add(typeName));
  }

  bool pendingDestroy() const { return pendingDestroy_; }
  bool keptAcrossLoads() const { return kept_; }

 private:
  friend class Engine;
  Engine& engine_;
  uint32_t id_;
  std::string name_;
  std::string tag_;
  bool active_ = true;
  bool awoken_ = false;  // awake has run for the behaviours present at first activation
  bool pendingDestroy_ = false;
  bool kept_ = false;
  uint32_t transformWrites_ = 0;  // beside parent_: a walk up the chain reads both
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPos_;
  Vec3 localScale_{1, 1, 1};
  Vec3 localEuler_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

}  // namespace eng
