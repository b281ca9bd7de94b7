#pragma once
// LoadingAd: a short loading overlay. The game stands still while its bar
// fills in real time; part-way it asks the ad manager for an interstitial.
#include "engine/behaviour.h"
#include "engine/registry.h"

namespace ads {

class LoadingAd : public eng::Behaviour {
 public:
  // The bar's drawn size is its object's scale: its sprite's frame is one unit square.
  static constexpr float kBarHeight = 0.25f, kFullWidth = 3.75f, kAdWidth = 1.88f, kGrowthPerSecond = 0.8f;

  eng::ObjectRef loadingS;   ///< the overlay's root, active while it runs
  eng::ObjectRef bar;        ///< the progress bar
  eng::ObjectRef loading;    ///< shown while offline
  eng::ObjectRef loadingad;  ///< shown while online, when an ad may come
  bool ok = false;
  bool interstitialShownOnce = false;

  void onEnable() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void setBarWidth(float width);
  float barWidth();
  void activate(eng::ObjectRef& ref, bool on);
};

}  // namespace ads
