#pragma once
// The confirmation panel the back key slides in on the main menu: yes quits,
// no slides it out again. While it is in view the menu's buttons are off.
#include "engine/behaviour.h"
#include "engine/registry.h"
#include "gameplay/lookup.h"

namespace flow {

class ExitDialog : public eng::Behaviour {
 public:
  ExitDialog() : find_(*this) {}
  void update() override;
  void BtnYes();
  void BtnNo();

 private:
  void slide(float x, bool buttonsOn);
  game::Lookup find_;
};

void registerExitDialog(eng::Registry& registry);

}  // namespace flow
