// The test ad server's answers for the rewarded, rewarded-interstitial,
// app-open and native formats. A native answer carries the parts the game
// lays out itself; its headline says it is a test ad, as every creative does.
#include "tools/testserver/ad_routes.h"

namespace testserver {

void addMoreFormats(AdRoutes& routes) {
  routes.addFormat("rewarded", "rewarded");
  routes.addFormat("rewarded_interstitial", "rewarded_interstitial");
  routes.addFormat("app_open", "app_open");
  routes.addFormat("native", "native_icon",
                   {{"headline", "Test ad: Starfish Puzzles"},
                    {"callToAction", "Open"},
                    {"advertiser", "Dolphin Splash test ads"},
                    {"adChoices", "/ads/creative/adchoices.png"}});
}

}  // namespace testserver
