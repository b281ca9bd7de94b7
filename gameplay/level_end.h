#pragma once
// The end of the last level: the closing screen's buttons (Drag_Final) and
// the hammer flourish (HammerEffect) that scenes may place on an object.
#include "engine/behaviour.h"
#include "engine/registry.h"
#include "engine/signal.h"
#include "gameplay/lookup.h"

namespace game {

class Drag_Final : public eng::Behaviour {
 public:
  Drag_Final() : find_(*this) {}
  eng::Signal<> ActionDownEvent, ActionMoveEvent, ActionUpEvent;

  void onPointerDown() override;
  void onPointerDrag() override;
  void onPointerUp() override;

 private:
  void click();
  Lookup find_;
};

class HammerEffect : public eng::Behaviour {
 public:
  HammerEffect() : find_(*this) {}
  void start() override;
  void hF1s();
  void hF2s();
  void hF3s();
  void finalizam();

 private:
  void swing(float z, bool outward, const char* then);
  Lookup find_;
};

/// A splash that shows itself when activated, plays its frames and hides
/// itself again (the water surface only ever activates splashes).
class SplashFx : public eng::Behaviour {
 public:
  float lifetime = 0.6f;
  void onEnable() override;
  void update() override;

 private:
  double shownAt_ = 0;
};

void registerLevelEnd(eng::Registry& registry);

}  // namespace game
