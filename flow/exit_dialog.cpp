#include "flow/exit_dialog.h"

#include "engine/engine.h"
#include "flow/main_menu.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"

namespace flow {

void ExitDialog::update() {
  // With a panel up the back key is that panel's (the engine gives it to the
  // top one), so the dialog never slides in behind it.
  if (engine().input().back && Main_Menu::exitcheck(engine()) && !engine().topModal()) slide(0, false);
}

void ExitDialog::BtnYes() { engine().quit(); }

void ExitDialog::BtnNo() { slide(10, true); }

void ExitDialog::slide(float x, bool buttonsOn) {
  // In view it is the one panel a press can reach, and the back key is its own.
  if (buttonsOn) engine().closeModal(object());
  else engine().openModal(object());
  tween::tweens(engine()).moveTo(object(), {.x = x, .y = 0.0f, .z = 0.0f}, {.time = 0.3f, .ease = tween::Ease::EaseOutQuad});
  for (const char* name : {"privacybtn", "play", "rateus"})
    if (auto* button = find_.get<s2d::Button>(name, "button")) button->setEnabled(buttonsOn);
}

void registerExitDialog(eng::Registry& registry) {
  registry.add<ExitDialog>("ExitDialog").op("BtnYes", &ExitDialog::BtnYes).op("BtnNo", &ExitDialog::BtnNo);
}

}  // namespace flow
