/*
 * Animates the star pop-in and the closing celebration through scale tweens on objects found by
 * name. Both functions only set starting values and queue tweens, so they return before the
 * animation has played. A missing object drops its own step and, for the celebration itself, the
 * steps after it.
 */
#include "gameplay/level_stars.h"

#include <string>

#include "engine/engine.h"
#include "engine/particles/particle_system.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"

namespace game {

namespace {
constexpr float kStarScale = 0.72f;
constexpr float kFirstStarDelay = 0.35f;  // after the fanfare's first burst
constexpr float kStarGap = 0.3f;

void playParticles(eng::GameObject& o) {
  for (auto& b : o.behaviours())
    if (auto* ps = dynamic_cast<eng::ParticleSystem*>(b.get())) ps->play();
  for (eng::GameObject* child : o.children()) playParticles(*child);
}
}  // namespace

void revealStars(eng::Engine& engine, Lookup& find, int earned) {
  auto& tw = tween::tweens(engine);
  for (int i = 1; i <= 3; ++i) {
    eng::GameObject* star = find("star_" + std::to_string(i));
    if (!star) continue;
    if (auto* s = star->get<s2d::Sprite>()) s->setFrame(i <= earned ? "star_big_full" : "star_big_empty");
    star->setLocalScale({0, 0, 1});
    // Star i waits 0.35 + 0.3 * (i - 1) seconds, that is 0.35, 0.65 and 0.95, so the last one is
    // full size at about 1.4 s.
    tw.scaleTo(*star, {.x = kStarScale, .y = kStarScale},
               {.time = 0.45f, .delay = kFirstStarDelay + kStarGap * static_cast<float>(i - 1),
                .ease = tween::Ease::EaseOutBack});
  }
}

void celebrate(eng::Engine& engine, Lookup& find) {
  auto& tw = tween::tweens(engine);
  // Asks the engine directly instead of `find`, so an absent star is not reported through Lookup.
  for (int i = 1; i <= 3; ++i)
    if (eng::GameObject* star = engine.find("star_" + std::to_string(i)))
      tw.scaleTo(*star, {.x = 0.0f, .y = 0.0f}, {.time = 0.25f, .ease = tween::Ease::EaseOutQuad});
  eng::GameObject* party = find("celebration");
  if (!party) return;
  party->setLocalScale({0, 0, 1});
  tw.scaleTo(*party, {.x = 1.0f, .y = 1.0f}, {.time = 0.9f, .ease = tween::Ease::EaseOutElastic});
  playParticles(*party);
}

}  // namespace game
