#pragma once
// A UI button: a click (press and release over it) runs its listeners. When
// the button is disabled or not interactable it does not react, and neither
// do the scene's controls bound to its object.
#include <functional>
#include <vector>

#include "engine/behaviour.h"

namespace eng {
class GameObject;
}

namespace eng::ui {

class Button : public Behaviour {
 public:
  bool interactable = true;

  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void removeAllListeners() { listeners_.clear(); }
  /// Runs the listeners, as a click does; nothing when it can't react.
  void click();
  void setInteractable(bool on);
  bool reacts() const { return interactable && isActiveAndEnabled(); }
  bool held() const { return held_; }

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onPointerDown() override;
  void onPointerUp() override;

 private:
  std::vector<std::function<void()>> listeners_;
  bool held_ = false;
};

/// Switches the bound controls (eng::Control) of an object on or off, so a
/// button's own state decides whether its bindings fire.
void setControlsEnabled(GameObject& object, bool on);

}  // namespace eng::ui
