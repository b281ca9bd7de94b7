/*
 * Starts the SDK and asks for the top banner, a wish that is only remembered until the SDK is
 * ready.
 */
#include "ads/ads_inislize.h"

#include "ads/mob_ads_network.h"
#include "engine/engine.h"

namespace ads {

void ads_inislize::start() {
  MobAdsNetwork* m = MobAdsNetwork::instance(engine());
  if (!m) {
    engine().log().line("ads_inislize: no ad manager to start");
    return;
  }
  m->InitializeAds();
  m->ShowBanner();
}

}  // namespace ads
