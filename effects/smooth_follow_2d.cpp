/*
 * Each frame measures how far the target is from a fixed viewport point and shifts the camera's
 * own object by that offset. The shift goes through a per-axis spring whose speed is kept in
 * velocity between frames. update() passes a smoothing time of 0, so the camera practically
 * arrives in one step.
 */
#include "effects/smooth_follow_2d.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"

namespace fx {

namespace {

// A critically damped spring that reaches `target` in about `smoothTime` seconds.
float smoothDamp1(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);  // 0 means "at once", not a division by zero
  float omega = 2 / smoothTime;
  float x = omega * dt;
  // Stands in for exp(-x): at x = 1 it gives 1 / 2.715, about 0.368.
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // Never run past the target.
  if ((target - current > 0) == (out > target)) {
    out = target;
    // out equals target by now, so this zeroes the velocity; the dt test avoids 0 / 0 on a frame
    // of no length.
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

eng::Vec3 smoothDamp(eng::Vec3 current, eng::Vec3 target, eng::Vec3& velocity, float smoothTime, float dt) {
  return {smoothDamp1(current.x, target.x, velocity.x, smoothTime, dt),
          smoothDamp1(current.y, target.y, velocity.y, smoothTime, dt),
          smoothDamp1(current.z, target.z, velocity.z, smoothTime, dt)};
}

}  // namespace

void SmoothFollow2D::update() {
  if (target.empty()) return;
  eng::GameObject* followed = target.get(engine());
  auto* camera = object().get<eng::Camera>();
  if (!followed || !camera) {
    if (!warned_)
      engine().log().line("SmoothFollow2D on '" + object().name() +
                          "': " + (!followed ? "no object named '" + target.name + "'" : std::string("no camera")));
    warned_ = true;
    return;
  }
  // The anchor is taken at the target's own depth, so the offset below has no part along the view.
  float depth = camera->worldToViewport(followed->position()).z;
  eng::Vec3 anchor = camera->viewportToWorld({0.5f, 0.3f, depth});
  // With the anchor at x = 2, the target at 5 and the camera at 1, the goal is 5 - 2 + 1 = 4.
  eng::Vec3 desired = followed->localPosition() - anchor + object().localPosition();
  object().setLocalPosition(smoothDamp(object().localPosition(), desired, velocity, 0, engine().time().deltaTime));
}

void registerSmoothFollow2D(eng::Registry& registry) {
  registry.add<SmoothFollow2D>("SmoothFollow2D")
      .setting("velocity", &SmoothFollow2D::velocity)
      .setting("target", &SmoothFollow2D::target);
}

}  // namespace fx
