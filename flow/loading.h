#pragma once
// The loading overlay (time stands still while its bar fills; an
// interstitial is asked for half-way; at the end the banner shows), and the
// small scene-switching helpers scenes bind to.
#include "engine/behaviour.h"
#include "engine/registry.h"
#include "gameplay/lookup.h"

namespace s2d {
class TextMesh;
}

namespace flow {

class loading_controller : public eng::Behaviour {
 public:
  loading_controller() : find_(*this) {}

  eng::ObjectRef bar;  ///< an object with a UI slider
  eng::ObjectRef loadingtext;
  eng::ObjectRef adsloadingtext;
  bool AdShown = false;

  /// Whether the internet was reachable when an overlay last started (kept for the whole run).
  static bool check_which_is_loading(eng::Engine& engine);
  /// The next overlay run shows no interstitial (the main menu's play asks
  /// this); the overlay clears it when a run completes.
  static void stop_ads_at_play(eng::Engine& engine);

  void onEnable() override;
  void start() override;
  void update() override;

 private:
  void setUp(bool enabling);
  void setBar(float v);
  float barValue();
  game::Lookup find_;
};

/// Loads the scene at a build position (bound controls give it in `num`).
class SwitchScene : public eng::Behaviour {
 public:
  int num = 0;
  void ChangeScene(int index);
};

/// Hides its parent a second after Reset_akll.
class off_this : public eng::Behaviour {
 public:
  void Reset_akll();
  void delay();
};

/// Holds the timer text of its own object.
class TimeHandler : public eng::Behaviour {
 public:
  s2d::TextMesh* timer = nullptr;
  float f_Seconds = 50, f_Munites = 0, f_Miliseconds = 0;
  void start() override;
};

void registerLoading(eng::Registry& registry);

}  // namespace flow
