/*
 * Runs a button's listeners on a click and keeps the Controls on the same object switched to match
 * the button's state.
 */
#include "engine/ui/button.h"

#include "engine/control.h"
#include "engine/engine.h"
#include "engine/ui/ui_system.h"

namespace eng::ui {

void setControlsEnabled(GameObject& object, bool on) {
  for (Control* c : object.getAll<Control>()) c->setEnabled(on);
}

void Button::click() {
  if (!reacts()) return;
  // Copy: a listener may add or clear listeners.
  auto list = listeners_;
  for (auto& l : list)
    if (l) l();
}

void Button::setInteractable(bool on) {
  interactable = on;
  setControlsEnabled(object(), reacts());
}

void Button::awake() {
  engine().system<UiSystem>();
  setControlsEnabled(object(), enabled() && interactable);
}

void Button::onEnable() { setControlsEnabled(object(), interactable); }

void Button::onDisable() {
  // Forget the press, so a release after re-enabling is no click.
  held_ = false;
  setControlsEnabled(object(), false);
}

void Button::onPointerDown() { held_ = interactable; }

void Button::onPointerUp() {
  bool wasHeld = held_;
  held_ = false;
  // A click needs press and release on this object: if the pointer was dragged off, pick finds
  // something else.
  if (wasHeld && engine().pick(engine().input().pointer) == &object()) click();
}

}  // namespace eng::ui
