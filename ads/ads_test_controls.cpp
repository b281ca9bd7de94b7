/*
 * Shows a rewarded ad with two logging callbacks. They capture the engine, not this script, so
 * they do not depend on the script still existing.
 */
#include "ads/ads_test_controls.h"

#include "ads/mob_ads_network.h"
#include "engine/engine.h"

namespace ads {

void AdsTestControls::ShowRewardedAdWithCallbacks() {
  MobAdsNetwork* m = MobAdsNetwork::instance(engine());
  if (!m) {
    engine().log().line("Ads_Test: no ad manager");
    return;
  }
  eng::Engine& e = engine();
  m->ShowRewardedAd([&e] { e.log().line("Ads_Test: reward paid"); }, [&e] { e.log().line("Ads_Test: no rewarded ad to show"); });
}

}  // namespace ads
