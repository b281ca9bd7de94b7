#pragma once
// The level selection screen: the title grows in, the eight buttons fly to
// their places, and then each is set up from its saved level key (open,
// revealed after a short pause, or locked), with the stars it has earned.
#include <string>

#include "engine/behaviour.h"
#include "engine/registry.h"
#include "engine/signal.h"
#include "gameplay/lookup.h"

namespace flow {

class S_Selection : public eng::Behaviour {
 public:
  S_Selection() : find_(*this) {}
  void start() override;
  void destroy_drags();
  void bring_levels();
  void add_effect_to_opened_levels();
  void enable_level();
  eng::Routine checking_level(std::string strr);
  void level_next_check(const std::string& strr);
  void show_played_level_stars(const std::string& level_name, const std::string& level_num);
  void fish_movement();

 private:
  /// Open picture, press handler and wobble for the button of level n.
  void open_button(eng::GameObject& button, int n);
  eng::Routine settle_stars(std::string level_num, int s);
  game::Lookup find_;
};

/// The press handler of one level button ("level_3" opens "Level_3").
class Drag_levels : public eng::Behaviour {
 public:
  eng::Signal<> ActionDownEvent, ActionMoveEvent, ActionUpEvent;

  void awake() override;
  void onPointerDown() override;
  void onPointerDrag() override;
  void onPointerUp() override;
};

void registerSelection(eng::Registry& registry);

}  // namespace flow
