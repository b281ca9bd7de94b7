/*
 * Handles the end of a level: the closing buttons, a hammer swing that leads to the next button,
 * and effect objects that hide themselves. The hammer part is a chain set off by start: two swings
 * out and back, each tween calling the following method by its registered name, then finalizam.
 * Buttons are told apart by object name alone.
 */
#include "gameplay/level_end.h"

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/particles/particle_system.h"
#include "gameplay/app_constants.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"

namespace game {

void Drag_Final::click() {
  if (auto* s = find_.get<eng::AudioSource>("snd", "sound")) s->play();
}

void Drag_Final::onPointerDown() {
  // Names other than these three make no click and load nothing, but the event at the end is still
  // raised.
  const std::string& name = object().name();
  if (name == "home") {
    click();
    engine().loadScene("Main_Menu");
  } else if (name == "retry") {
    click();
    engine().loadScene("Selection");
  } else if (name == "rateus") {
    click();
    engine().log().line("Rateus !");
    // The store page is outside the game: the grown-up gate stands before it.
    engine().leaveGame(AppConstants::StorePage());
  }
  ActionDownEvent.raise();
}

void Drag_Final::onPointerDrag() { ActionMoveEvent.raise(); }

void Drag_Final::onPointerUp() {
  engine().input().cursorVisible = true;
  ActionUpEvent.raise();
}

namespace {
constexpr float kHammerOut = -27.683649f;
}

// Outward strokes bounce and play the sound; return strokes are linear and silent. Four strokes of
// 0.3 s with two delays of 0.01 s bring finalizam after about 1.22 s.
void HammerEffect::swing(float z, bool outward, const char* then) {
  tween::Options o{.time = 0.3f, .delay = outward ? 0.01f : 0.0f,
                   .ease = outward ? tween::Ease::EaseOutBounce : tween::Ease::Linear,
                   .callbackTarget = &object(), .callback = then};
  tween::tweens(engine()).rotateTo(object(), {.z = z}, o);
  if (outward)
    if (auto* s = object().get<eng::AudioSource>()) s->play();
}

void HammerEffect::start() { swing(kHammerOut, true, "hF1s"); }
void HammerEffect::hF1s() { swing(0, false, "hF2s"); }
void HammerEffect::hF2s() { swing(kHammerOut, true, "hF3s"); }
void HammerEffect::hF3s() { swing(0, false, "finalizam"); }

void HammerEffect::finalizam() {
  auto& tw = tween::tweens(engine());
  // The hammer waits 0.5 s, so the next button is already moving when it sets off. Each absent
  // object is skipped without holding up the others.
  if (eng::GameObject* hammer = find_("hammer"))
    tw.moveTo(*hammer, {.x = 3.2512791f, .y = -2.0573461f}, {.speed = 6, .delay = 0.5f, .ease = tween::Ease::EaseOutBack});
  if (eng::GameObject* next = find_("next")) {
    tw.moveTo(*next, {.x = -3.43f, .y = -2.5324979f}, {.speed = 7, .ease = tween::Ease::EaseOutBounce});
    next->add("ScaleBtnEffect");
  }
  if (eng::GameObject* task = find_("task")) {
    if (auto* ps = task->get<eng::ParticleSystem>()) ps->play();
    if (auto* s = task->get<eng::AudioSource>()) s->play();
  }
}

void SplashFx::onEnable() {
  // Stamped at each enabling, so an object hidden by update gets its full lifetime again when next
  // shown.
  shownAt_ = engine().time().time;
  if (auto* anim = object().get<s2d::SpriteAnimation>()) anim->play();
  if (auto* ps = object().get<eng::ParticleSystem>()) ps->play();
}

void SplashFx::update() {
  if (engine().time().time - shownAt_ >= lifetime) object().setActive(false);
}

void registerLevelEnd(eng::Registry& registry) {
  registry.add<Drag_Final>("Drag_Final");
  registry.add<HammerEffect>("HammerEffect")
      .op("hF1s", &HammerEffect::hF1s)
      .op("hF2s", &HammerEffect::hF2s)
      .op("hF3s", &HammerEffect::hF3s)
      .op("finalizam", &HammerEffect::finalizam);
  registry.add<SplashFx>("SplashFx").setting("lifetime", &SplashFx::lifetime);
}

}  // namespace game
