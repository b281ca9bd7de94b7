/*
 * Turns table rows into registered behaviours that issue a tween request on their own object when
 * they start. Registration binds a row to a type name, start() hands that row to issue(), and
 * issue() translates it into a scale, rotate or move call. ButtonJellyEffect alone goes further:
 * its request names the scaleeffect op as callback, and that op calls issue() again with a second
 * row.
 */
#include "effects/tween_effect.h"

#include <memory>
#include <string_view>

#include "engine/engine.h"
#include "engine/registry.h"

namespace fx {

namespace {

using Kind = TweenEffectRow::Kind;
using tween::Ease;
using tween::Loop;

// Unless a row says otherwise: no first turn, linear, ping-pong, no callback.
// clang-format off
const TweenEffectRow kEffects[] = {
    {.type = "ButtonJellyEffect", .kind = Kind::Scale, .to = {.x = 0.9f, .y = 1.0f}, .time = 0.7f,
     .ease = Ease::EaseOutElastic, .callback = "scaleeffect"},
    {.type = "CandyJellyEffect", .kind = Kind::Scale, .to = {.x = 0.85f, .y = 1.03f}, .time = 1.0f},
    {.type = "ScaleBtnEffect", .kind = Kind::Scale, .to = {.x = 1.1f, .y = 1.1f}, .time = 0.5f,
     .ease = Ease::EaseOutElastic},
    {.type = "ArrowEffect", .kind = Kind::Scale, .to = {.x = 0.98f}, .speed = 0.1f},
    {.type = "ButtonEffect", .turnFirst = {0, 0, 5}, .kind = Kind::Rotate, .to = {.z = -5.0f}, .speed = 45.0f},
    {.type = "LoopRotate", .kind = Kind::Rotate, .to = {.z = -1080.0f}, .speed = 45.0f, .loop = Loop::Loop},
    {.type = "Rotation", .turnFirst = {0, 0, 5}, .kind = Kind::Rotate, .to = {.z = -15000.0f}, .speed = 20.0f,
     .loop = Loop::None},
    {.type = "HypoArrowEffect", .kind = Kind::Move, .shift = {-0.2f, -0.2f}, .time = 0.5f, .ease = Ease::EaseOutSine},
    {.type = "LineArrowEffect", .kind = Kind::Move, .shift = {-0.2f, 0.0f}, .time = 0.5f, .ease = Ease::EaseOutSine},
    {.type = "DownArrowEffect", .kind = Kind::Move, .shift = {0.0f, -0.2f}, .time = 0.5f, .ease = Ease::EaseOutSine},
    {.type = "LeftArrowEffect", .kind = Kind::Move, .shift = {0.2f, 0.0f}, .time = 0.5f, .ease = Ease::EaseOutSine},
};

// The jelly wobble's second request: it replaces the first at the end of the
// first squash, and from then on swings between the two squashes.
const TweenEffectRow kJellySecond = {.type = "ButtonJellyEffect.scaleeffect", .kind = Kind::Scale,
                                     .to = {.x = 1.0f, .y = 0.9f}, .time = 0.7f, .ease = Ease::EaseOutElastic};
// clang-format on

}  // namespace

void TweenEffect::start() { issue(row_); }

void TweenEffect::issue(const TweenEffectRow& row) {
  eng::GameObject& o = object();
  // The turn comes first, so the request is made on the object as already turned; rows that leave
  // turnFirst out turn by zero.
  o.rotate(row.turnFirst);
  tween::Options options{.time = row.time, .speed = row.speed, .ease = row.ease, .loop = row.loop};
  if (row.callback) {
    options.callbackTarget = &o;
    options.callback = row.callback;
  }
  tween::Tweens& tw = tween::tweens(engine());
  switch (row.kind) {
    case Kind::Scale:
      tw.scaleTo(o, row.to, options);
      break;
    case Kind::Rotate:
      tw.rotateTo(o, row.to, options);
      break;
    case Kind::Move: {
      eng::Vec3 p = o.position();
      // The goal is fixed from the world position at this moment: DownArrowEffect at (3, 1) gets
      // the goal (3, 0.8) with z = 0.
      tw.moveTo(o, {.x = p.x + row.shift.x, .y = p.y + row.shift.y, .z = 0.0f}, options);
      break;
    }
  }
}

void registerTweenEffects(eng::Registry& registry) {
  for (const TweenEffectRow& row : kEffects) {
    // Capturing the row by reference works because kEffects lasts for the whole program; the
    // TweenEffect keeps a reference to it as well.
    auto type = registry.add<TweenEffect>(row.type, [&row] { return std::make_unique<TweenEffect>(row); });
    // row.type is a char pointer; string_view makes this compare the text rather than the
    // addresses.
    if (std::string_view(row.type) == "ButtonJellyEffect")
      type.op("scaleeffect", [](TweenEffect& e) { e.issue(kJellySecond); });
  }
}

}  // namespace fx
