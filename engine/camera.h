#pragma once
// The orthographic camera: its object's position is the centre of the view.
// Screen points are logical pixels of the 960 x 640 screen, origin bottom-left;
// viewport points run 0..1; the z of a screen or viewport point is the
// distance in front of the camera.
#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {

class Registry;
class Engine;

constexpr float kScreenWidth = 960;
constexpr float kScreenHeight = 640;

class Camera : public Behaviour {
 public:
  float orthographicSize = 3.2f;  ///< half the view height in world units
  bool main = true;               ///< the main camera of the scene
  Color background{0.35f, 0.75f, 0.95f, 1};

  float halfWidth() const { return orthographicSize * kScreenWidth / kScreenHeight; }
  Vec3 screenToWorld(Vec3 screen) const;
  Vec3 worldToScreen(Vec3 world) const;
  Vec3 worldToViewport(Vec3 world) const;
  Vec3 viewportToWorld(Vec3 viewport) const;

  /// The main camera of the running scenes, or nullptr.
  static Camera* main_(Engine& engine);
};

void registerCamera(Registry& registry);

}  // namespace eng
