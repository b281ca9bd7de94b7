#pragma once
// App-open ads: full screen, loaded through a completion callback and shown
// when the game comes to the front.
#include <functional>
#include <memory>
#include <string>

#include "adsdk/sdk.h"

namespace adsdk {

class AppOpenAd {
 public:
  virtual ~AppOpenAd() = default;
  eng::Signal<> onAdDidDismissFullScreenContent;
  eng::Signal<const AdError&> onAdFailedToPresentFullScreenContent;
  eng::Signal<> onAdDidPresentFullScreenContent;
  eng::Signal<> onAdDidRecordImpression;
  eng::Signal<const AdValue&> onPaidEvent;
  virtual void show() = 0;
  virtual void destroy() = 0;
};

/// What an SDK provides for app-open ads.
struct AppOpenFormat {
  std::function<void(std::string unit, ScreenOrientation orientation, const AdRequest& request,
                     LoadCallback<AppOpenAd> done)>
      load;
};

void loadAppOpenAd(AdSdk& sdk, std::string unit, ScreenOrientation orientation, const AdRequest& request,
                   LoadCallback<AppOpenAd> done);

}  // namespace adsdk
