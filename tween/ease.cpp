// The standard "ease out" curves. Each maps progress 0 → 0 and 1 → 1
// exactly, so a leg always ends on its target.
#include <cmath>

#include "tween/tween.h"

namespace tween {

namespace {

constexpr float kPi = 3.14159265358979f;

float outQuad(float t) { return t * (2 - t); }

float outSine(float t) { return std::sin(t * kPi / 2); }

float outExpo(float t) { return 1 - std::exp2(-10 * t); }

float outBack(float t) {
  constexpr float s = 1.70158f;
  float u = t - 1;
  return u * u * ((s + 1) * u + s) + 1;
}

float outBounce(float t) {
  constexpr float k = 7.5625f, d = 2.75f;
  if (t < 1 / d) return k * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}

float outElastic(float t) {
  constexpr float period = 0.3f;  // of the leg
  constexpr float shift = period / 4;
  return std::exp2(-10 * t) * std::sin((t - shift) * 2 * kPi / period) + 1;
}

}  // namespace

float ease(Ease curve, float t) {
  // Pin the ends: rounding in the curves must not leave a leg short of its target.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (curve) {
    case Ease::Linear:
      return t;
    case Ease::EaseOutQuad:
      return outQuad(t);
    case Ease::EaseOutSine:
      return outSine(t);
    case Ease::EaseOutExpo:
      return outExpo(t);
    case Ease::EaseOutBack:
      return outBack(t);
    case Ease::EaseOutBounce:
      return outBounce(t);
    case Ease::EaseOutElastic:
      return outElastic(t);
  }
  return t;
}

}  // namespace tween
