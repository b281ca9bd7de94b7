/*
 * Plays the entrance of the selection screen as a chain of tween callbacks, then turns saved level
 * values into buttons that can be pressed. The title's growth calls bring_levels, and the arrival
 * of button 5 calls add_effect_to_opened_levels, which passes on to enable_level. Press handlers
 * are stripped at the start and added back at the end of that chain, so a break in it leaves the
 * buttons dead. On a press, Drag_levels reads the saved value again and loads the level or refuses
 * it.
 */
#include "flow/selection.h"

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "flow/progress.h"
#include "gameplay/game_manager.h"
#include "sprite2d/sprite.h"
#include "flow/click_sound.h"
#include "tween/tween.h"

namespace flow {

namespace {

struct ButtonFlight {
  float x, y, delay;
};
// Two rows of four; within a row the rightmost leaves first.
constexpr ButtonFlight kFlights[8] = {{-0.45f, 0.1962498f, 0.8f}, {1.01f, 0.1962498f, 0.6f}, {2.47f, 0.1962498f, 0.4f},
                                      {3.92f, 0.1962498f, 0.2f},  {-0.45f, -2.02f, 0.8f},     {1.01f, -2.02f, 0.6f},
                                      {2.47f, -2.02f, 0.4f},      {3.92f, -2.02f, 0.2f}};
// Button 5 shares the longest delay, 0.8 s, with button 1, so it is among the last to set off.
constexpr int kArrivalCue = 5;  // everything after the flight waits for this button

std::string buttonName(int n) { return "level_" + std::to_string(n); }

}  // namespace

void S_Selection::start() {
  if (eng::GameObject* title = find_("selection_txt"))
    tween::tweens(engine()).scaleTo(*title, {.x = 1.0f, .y = 1.0f},
                                    {.time = 1, .ease = tween::Ease::EaseOutBack, .callbackTarget = &object(),
                                     .callback = "bring_levels"});
  destroy_drags();
}

void S_Selection::destroy_drags() {
  // Until the buttons have arrived none of them reacts to presses.
  for (int n = 1; n <= 8; ++n) {
    eng::GameObject* button = engine().find(buttonName(n));
    if (!button) continue;
    if (auto* b = button->get("Drag_levels")) engine().destroy(*b);
    // The collider goes as well; Drag_levels::awake makes a new one when the handler is added
    // back.
    if (auto* b = button->get<eng::BoxCollider>()) engine().destroy(*b);
    if (auto* b = button->get("ButtonJellyEffect")) engine().destroy(*b);
  }
}

void S_Selection::bring_levels() {
  auto& tw = tween::tweens(engine());
  for (int n = 1; n <= 8; ++n) {
    eng::GameObject* button = find_(buttonName(n));
    if (!button) continue;
    const ButtonFlight& f = kFlights[n - 1];
    tween::Options o{.speed = 5, .delay = f.delay, .ease = tween::Ease::EaseOutBack};
    if (n == kArrivalCue) {
      o.callbackTarget = &object();
      o.callback = "add_effect_to_opened_levels";
    }
    tw.moveTo(*button, {.x = f.x, .y = f.y}, o);
  }
}

void S_Selection::add_effect_to_opened_levels() {
  // Written before enable_level reads the keys, so level 1 is open even on a fresh save.
  engine().prefs().setInt(levelKey(1), 2);
  enable_level();
}

void S_Selection::open_button(eng::GameObject& button, int n) {
  if (auto* sprite = button.get<s2d::Sprite>()) sprite->setFrame("level" + std::to_string(n));
  button.add("Drag_levels");
  button.add("ButtonJellyEffect");
}

// A saved 2 means open, and 1 means earned but not yet revealed: that button gets no press handler
// until checking_level has run. Other values count as locked, yet the button still gets
// Drag_levels, which answers a press on a 0 with a sound and a shake.
void S_Selection::enable_level() {
  for (int n = 1; n <= 8; ++n) {
    eng::GameObject* button = find_(buttonName(n));
    if (!button) continue;
    int v = engine().prefs().getInt(levelKey(n));
    if (v == 2) {
      open_button(*button, n);
      show_played_level_stars(levelKey(n), std::to_string(n));
    } else if (v == 1) {
      startRoutine(checking_level(levelKey(n)));
    } else {
      button->add("Drag_levels");
    }
  }
}

// Takes its key by value because the routine outlives the caller's temporary string.
eng::Routine S_Selection::checking_level(std::string strr) {
  co_await eng::WaitSeconds{engine().random().range(0.4f, 0.6f)};
  level_next_check(strr);
}

void S_Selection::level_next_check(const std::string& strr) {
  // Saved before the button is looked up, so the reveal happens once and later visits find a 2.
  engine().prefs().setInt(strr, 2);
  int n = levelNumber(strr);
  if (eng::GameObject* button = find_(buttonName(n))) open_button(*button, n);
}

void S_Selection::show_played_level_stars(const std::string& level_name, const std::string& level_num) {
  engine().log().line("in show Stars !");
  int s = engine().prefs().getInt("Level_" + level_num + "_Stars");
  engine().log().line(std::to_string(s));
  // played_level is set when a level is finished and emptied by LevelController::back, so the
  // swell does not follow a level that was merely left.
  bool played = level_name == game::GameManager::Instance(engine()).played_level;
  if (played) engine().log().line(level_name + " Played !");
  auto& tw = tween::tweens(engine());
  // At most three stars are lit: a saved 5 lights 1 to 3, and 0 lights none.
  for (int j = 1; j <= s && j <= 3; ++j) {
    eng::GameObject* star = find_("level_" + level_num + "_s_" + std::to_string(j));
    if (!star) continue;
    if (auto* sprite = star->get<s2d::Sprite>()) sprite->setFrame("star1");
    if (!played) continue;
    // The stars just earned swell and settle back, all at once.
    tw.scaleTo(*star, {.x = 1.2f, .y = 1.2f}, {.time = 0.5f, .ease = tween::Ease::EaseOutElastic});
  }
  if (played) startRoutine(settle_stars(level_num, s));
}

eng::Routine S_Selection::settle_stars(std::string level_num, int s) {
  // Asked for at once, the settling scale would replace the swell before it
  // began (one scale tween per object), so it is asked for when it is due.
  co_await eng::WaitSeconds{0.7f};
  // The stars are looked up again after the wait instead of keeping pointers across it.
  for (int j = 1; j <= s && j <= 3; ++j)
    if (eng::GameObject* star = find_("level_" + level_num + "_s_" + std::to_string(j)))
      tween::tweens(engine()).scaleTo(*star, {.x = 1.0f, .y = 1.0f}, {.time = 0.5f, .ease = tween::Ease::EaseOutBack});
}

void S_Selection::fish_movement() {
  auto& tw = tween::tweens(engine());
  for (const char* name : {"fish_arm_2", "fish_arm_1"}) {
    eng::GameObject* arm = find_(name);
    if (!arm) continue;
    tw.rotateTo(*arm, {.z = -2.0f}, {.speed = 3, .ease = tween::Ease::Linear, .loop = tween::Loop::PingPong});
    tw.scaleTo(*arm, {.x = 0.925f}, {.time = 1, .ease = tween::Ease::Linear, .loop = tween::Loop::PingPong});
  }
}

// ---------------------------------------------------------------- Drag_levels

void Drag_levels::awake() {
  // The collider is what makes the button receive presses.
  if (!object().get<eng::BoxCollider>())
    if (auto* box = object().add<eng::BoxCollider>("BoxCollider")) {
      box->size = {1.3f, 1.3f, 0.2f};
      box->isTrigger = true;
    }
}

void Drag_levels::onPointerDown() {
  const std::string& name = object().name();
  engine().log().line("Level to Open: " + name);
  size_t cut = name.find('_');
  if (cut == std::string::npos) {
    engine().log().line("Drag_levels on '" + name + "': the name carries no level number");
    return;
  }
  // Takes the text between the first underscore and the next: in level_3_x they stand at 5 and 7,
  // giving one character, 3. Without a second underscore the count is huge and substr stops at the
  // end of the name.
  std::string t = name.substr(cut + 1, name.find('_', cut + 1) - cut - 1);
  int v = engine().prefs().getInt("Level_" + t);
  // Level 1 opens whatever its saved value is. Elsewhere a 2 opens, a 0 is refused, and a 1 does
  // neither.
  if (name == "level_1") {
    engine().log().line("Load 1st Level !");
    playClick(engine());
    engine().loadScene("Level_1");
  } else if (v == 2) {
    playClick(engine());
    engine().loadScene("Level_" + t);
  } else if (v == 0) {
    if (eng::GameObject* wrong = engine().find("wrng_snd"))
      if (auto* s = wrong->get<eng::AudioSource>()) s->play();
    tween::tweens(engine()).shakePosition(object(), {0, 0.04f, 0}, {.speed = 0.001f, .ease = tween::Ease::EaseOutBounce});
  }
  ActionDownEvent.raise();
}

void Drag_levels::onPointerDrag() { ActionMoveEvent.raise(); }

void Drag_levels::onPointerUp() {
  engine().input().cursorVisible = true;
  ActionUpEvent.raise();
}

// These names are used as strings elsewhere: bring_levels and add_effect_to_opened_levels by the
// tween callbacks, Drag_levels by add and get. Renaming one here means renaming it there.
void registerSelection(eng::Registry& registry) {
  registry.add<S_Selection>("S_Selection")
      .op("destroy_drags", &S_Selection::destroy_drags)
      .op("bring_levels", &S_Selection::bring_levels)
      .op("add_effect_to_opened_levels", &S_Selection::add_effect_to_opened_levels)
      .op("enable_level", &S_Selection::enable_level)
      .op("fish_movement", &S_Selection::fish_movement);
  registry.add<Drag_levels>("Drag_levels");
}

}  // namespace flow
