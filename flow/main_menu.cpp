/*
 * Drives the title screen as a chain of tweens, each naming the method to call when it ends. A
 * first start and a later one take different branches in start, but both reach titleRequest, which
 * leads to step_1, step_2 and then two fish moves that call each other in turn. Whether the back
 * key may open the exit dialog is kept in the engine's state, where the dialog reads it. The sound
 * switch stands apart and keeps the saved setting, the audio system's mute and the picture in
 * step.
 */
#include "flow/main_menu.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "flow/loading.h"
#include "flow/privacy.h"
#include "flow/progress.h"
#include "gameplay/app_constants.h"
#include "gameplay/game_manager.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"

namespace flow {

using tween::Ease;
using tween::Loop;

void Main_Menu::start() {
  eng::Prefs& prefs = engine().prefs();
  prefs.setInt("ConsentSet", 0);
  game::GameManager::Instance(engine()).played_level = "";
  engine().input().multiTouch = false;

  auto& tw = tween::tweens(engine());
  if (eng::GameObject* tube = find_("tube"))
    tw.rotateTo(*tube, {.z = -6.0f}, {.speed = 15, .ease = Ease::Linear, .loop = Loop::PingPong});
  if (eng::GameObject* ball = find_("ball"))
    tw.rotateTo(*ball, {.z = -6.0f}, {.speed = 12, .ease = Ease::Linear, .loop = Loop::PingPong});

  if (prefs.getInt("PrivacyCheck") != 1) {
    // First start: the buttons flash off and on as okBtn runs the intro, and
    // the back key stays dead until the privacy panel is confirmed.
    setButtonsActive(false);
    // The order matters: okBtn ends by allowing the back key, so the call that forbids it has to
    // come after. okBtn also saves PrivacyCheck as 1, which sends the next start down the other
    // branch.
    okBtn();
    setExitcheck(false);
    return;
  }
  if (eng::AdsHost* ads = engine().ads()) {
    if (ads->initialized()) ads->ShowBanner();
    else ads->InitializeAds();
  }
  setExitcheck(true);
  setButtonsActive(true);
  titleRequest();
  if (eng::GameObject* panel = privacyBtnCheck.get(engine())) panel->setActive(false);
}

void Main_Menu::update() {
  // Enter presses play when a finger could: nothing lies over it (a panel,
  // the gate) and the exit dialog has not switched it off.
  if (!engine().input().enter.down) return;
  eng::GameObject* playBtn = engine().find("play");
  auto* button = playBtn ? playBtn->get<s2d::Button>() : nullptr;
  // Without a play object the centre stays empty and Enter does nothing; a play object that has no
  // s2d::Button counts as switched on.
  auto centre = playBtn ? engine().screenCentre(*playBtn) : std::nullopt;
  if (centre && engine().pick(*centre) == playBtn && (!button || button->enabled())) play();
}

namespace {
// Starts out false, so the exit dialog ignores the back key until a menu allows it.
struct ExitFlags {
  bool exitcheck = false;
};
}  // namespace

bool Main_Menu::exitcheck(eng::Engine& engine) { return engine.state<ExitFlags>().exitcheck; }
void Main_Menu::setExitcheck(bool on) { engine().state<ExitFlags>().exitcheck = on; }

void Main_Menu::setButtonsActive(bool on) {
  for (const eng::ObjectRef& ref : buttons)
    if (eng::GameObject* b = ref.get(engine())) b->setActive(on);
}

// Called by start on a first run and also registered as an op, so it has to work whether or not
// the ads are initialized and the panel is showing.
void Main_Menu::okBtn() {
  if (eng::AdsHost* ads = engine().ads(); ads && !ads->initialized()) ads->InitializeAds();
  setButtonsActive(true);
  engine().prefs().setInt("PrivacyCheck", 1);
  if (eng::GameObject* panel = privacyBtnCheck.get(engine())) panel->setActive(false);
  titleRequest();
  setExitcheck(true);
}

// Holds the exit dialog back while the panel is up; okBtn hides the panel and lifts the block.
void Main_Menu::privacyBtn() {
  if (eng::GameObject* panel = privacyBtnCheck.get(engine())) panel->setActive(true);
  setExitcheck(false);
}

void Main_Menu::stopprivacy() {
  if (privacy_onetime* notice = privacy_onetime::instance(engine())) notice->okclick();
  else find_.missing("one-time privacy notice");
}

// The skip flag outlives this scene because it is in the engine's state; the next loading overlay
// reads it there and clears it once its bar is full.
void Main_Menu::play() {
  loading_controller::stop_ads_at_play(engine());
  click();
  engine().loadScene("Selection");
}

void Main_Menu::rateus() {
  click();
  engine().log().line("Rate Us !");
  engine().leaveGame(game::AppConstants::StorePage());
}

void Main_Menu::click() {
  if (auto* s = find_.get<eng::AudioSource>("snd", "sound")) s->play();
}

// The chain hangs on this tween: with no title object nothing calls step_1, and the buttons are
// not moved into place.
void Main_Menu::titleRequest() {
  if (eng::GameObject* title = find_("title"))
    tween::tweens(engine()).scaleTo(*title, {.x = 1.0f, .y = 1.0f},
                                    {.time = 1, .delay = 0.5f, .ease = Ease::EaseOutElastic, .callbackTarget = &object(),
                                     .callback = "step_1"});
}

// Only the rate button's move carries the callback to step_2, and it starts 0.25 s after play's.
// If that button is missing, the chain stops here and the fish does not set off.
void Main_Menu::step_1() {
  auto& tw = tween::tweens(engine());
  if (eng::GameObject* title = find_("title"))
    tw.scaleTo(*title, {.x = 0.925f, .y = 1.03f}, {.time = 1, .ease = Ease::Linear, .loop = Loop::PingPong});
  if (eng::GameObject* p = find_("play"))
    tw.moveTo(*p, {.x = -1.322446f, .y = -2.84f}, {.speed = 6, .delay = 0.2f, .ease = Ease::EaseOutBack});
  if (eng::GameObject* r = find_("rateus"))
    tw.moveTo(*r, {.x = 1.684439f, .y = -2.491636f},
              {.speed = 6, .delay = 0.45f, .ease = Ease::EaseOutBack, .callbackTarget = &object(), .callback = "step_2"});
}

void Main_Menu::step_2() {
  auto& tw = tween::tweens(engine());
  if (eng::GameObject* p = find_("play")) p->add("ButtonJellyEffect");
  if (eng::GameObject* r = find_("rateus"))
    tw.scaleTo(*r, {.y = 0.925f}, {.time = 0.5f, .ease = Ease::EaseOutElastic, .loop = Loop::PingPong});
  move_fish_1();
  if (eng::GameObject* fish = find_("fish"))
    tw.rotateTo(*fish, {.z = -13.0f}, {.speed = 3, .ease = Ease::Linear, .loop = Loop::PingPong});
}

// Each of the two names the other as its callback, so the fish goes on wandering until a call
// finds no fish.
void Main_Menu::move_fish_1() { wander("move_fish_2"); }
void Main_Menu::move_fish_2() { wander("move_fish_1"); }

// The two draws are independent, so any of the six x values can meet any of the six y values, 36
// targets in all. The fish is mirrored to face its way before it moves: from x = 0, a = 2 leads
// right to 3.6491 with scale 1, and a = 0 leads left to -2.0911 with scale -1.
void Main_Menu::wander(const char* then) {
  int a = engine().random().range(0, 6);
  int b = engine().random().range(0, 6);
  eng::GameObject* fish = find_("fish");
  if (!fish) return;
  fish->setLocalScale(fish->position().x < xx[a] ? eng::Vec3{1, 1, 0} : eng::Vec3{-1, 1, 0});
  tween::tweens(engine()).moveTo(*fish, {.x = xx[a], .y = yy[b]},
                                 {.speed = 1, .ease = Ease::Linear, .callbackTarget = &object(), .callback = then});
}

// ---------------------------------------------------------------- SoundSwitch

void applySavedSound(eng::Engine& engine) {
  // Only a stored 0 mutes; a missing key or another number leaves the sound on.
  bool on = !engine.prefs().hasKey(kSoundOnKey) || engine.prefs().getInt(kSoundOnKey) != 0;
  engine.system<eng::AudioSystem>().setMuted(!on);
}

void SoundSwitch::start() {
  applySavedSound(engine());
  show(!engine().system<eng::AudioSystem>().muted());
}

void SoundSwitch::toggle() {
  // The current mute, not the saved key, decides the new state. If muted is true, on becomes true,
  // 1 is saved and setMuted(false) follows; it must be read before setMuted changes it.
  bool on = engine().system<eng::AudioSystem>().muted();  // muted now: switching on
  engine().prefs().setInt(kSoundOnKey, on ? 1 : 0);
  engine().system<eng::AudioSystem>().setMuted(!on);
  engine().log().line(on ? "Sound on" : "Sound off");
  show(on);
}

void SoundSwitch::show(bool on) {
  if (auto* sprite = object().get<s2d::Sprite>()) sprite->setFrame(on ? "btn_sound" : "btn_sound_off");
}

// The tween callbacks are plain strings, so step_1, step_2 and both fish names must stay the same
// here and where the tweens are started.
void registerMainMenu(eng::Registry& registry) {
  registry.add<Main_Menu>("Main_Menu")
      .setting("privacyBtnCheck", &Main_Menu::privacyBtnCheck)
      .setting("buttons", &Main_Menu::buttons)
      .op("okBtn", &Main_Menu::okBtn)
      .op("privacyBtn", &Main_Menu::privacyBtn)
      .op("stopprivacy", &Main_Menu::stopprivacy)
      .op("play", &Main_Menu::play)
      .op("rateus", &Main_Menu::rateus)
      .op("step_1", &Main_Menu::step_1)
      .op("step_2", &Main_Menu::step_2)
      .op("move_fish_1", &Main_Menu::move_fish_1)
      .op("move_fish_2", &Main_Menu::move_fish_2);
  registry.add<SoundSwitch>("SoundSwitch").op("toggle", &SoundSwitch::toggle);
}

}  // namespace flow
