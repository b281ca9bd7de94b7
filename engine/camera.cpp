/*
 * Converts points between world, viewport and screen space by shifting and scaling alone, so the
 * camera's rotation plays no part. Screen conversions go through the viewport ones.
 */
#include "engine/camera.h"

#include "engine/engine.h"

namespace eng {

Vec3 Camera::viewportToWorld(Vec3 v) const {
  Vec3 c = object().position();
  // At size 3.2 the half width is 4.8, so viewport x of 1 lands 4.8 right of the centre.
  return {c.x + (v.x - 0.5f) * 2 * halfWidth(), c.y + (v.y - 0.5f) * 2 * orthographicSize, c.z + v.z};
}

Vec3 Camera::worldToViewport(Vec3 w) const {
  Vec3 c = object().position();
  return {(w.x - c.x) / (2 * halfWidth()) + 0.5f, (w.y - c.y) / (2 * orthographicSize) + 0.5f, w.z - c.z};
}

Vec3 Camera::screenToWorld(Vec3 s) const {
  return viewportToWorld({s.x / kScreenWidth, s.y / kScreenHeight, s.z});
}

Vec3 Camera::worldToScreen(Vec3 w) const {
  Vec3 v = worldToViewport(w);
  return {v.x * kScreenWidth, v.y * kScreenHeight, v.z};
}

// An active camera flagged main wins at once; otherwise the first active one serves.
Camera* Camera::main_(Engine& engine) {
  Camera* first = nullptr;
  for (Camera* c : engine.behavioursOf<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->main) return c;
    if (!first) first = c;
  }
  return first;
}

void registerCamera(Registry& registry) {
  registry.add<Camera>("Camera")
      .setting("orthographicSize", &Camera::orthographicSize)
      .setting("main", &Camera::main)
      .setting("background", &Camera::background);
}

}  // namespace eng
