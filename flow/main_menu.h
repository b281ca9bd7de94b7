#pragma once
// The title screen: the intro (title, play and rate buttons, a wandering
// dolphin, rocking props), the first-start privacy step, the privacy panel,
// play and rate, and the sound switch a parent finds at once.
#include <vector>

#include "engine/behaviour.h"
#include "engine/registry.h"
#include "gameplay/lookup.h"

namespace flow {

class Main_Menu : public eng::Behaviour {
 public:
  Main_Menu() : find_(*this) {}

  float xx[6] = {-2.0911f, 1.3849f, 3.6491f, 2.4504f, -0.202f, -2.9461f};
  float yy[6] = {-2.937f, -2.514f, -2.742f, -1.867f, -1.813f, -1.74f};
  eng::ObjectRef privacyBtnCheck;
  std::vector<eng::ObjectRef> buttons;

  /// The back key may open the exit dialog: the menu switches it, the dialog
  /// reads it; class-wide, kept across scene loads.
  static bool exitcheck(eng::Engine& engine);

  void start() override;
  void update() override;

  void okBtn();
  void privacyBtn();
  void stopprivacy();
  void play();
  void rateus();
  void step_1();
  void step_2();
  void move_fish_1();
  void move_fish_2();

 private:
  void setExitcheck(bool on);
  void setButtonsActive(bool on);
  void titleRequest();
  void wander(const char* then);
  void click();
  game::Lookup find_;
};

/// The sound switch: music and effects on or off together, saved under
/// "SoundOn" (absent means on); its picture shows which.
class SoundSwitch : public eng::Behaviour {
 public:
  void start() override;
  void toggle();

 private:
  void show(bool on);
};

/// Applies the saved sound switch to the audio service.
void applySavedSound(eng::Engine& engine);

void registerMainMenu(eng::Registry& registry);

}  // namespace flow
