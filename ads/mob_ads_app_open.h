#pragma once
// MobAdsNetwork's app-open ad: loaded in advance, usable for under four hours
// of the wall clock after it loaded, loaded again after every showing.
#include <memory>
#include <string>

#include "adsdk/app_open.h"
#include "ads/mob_ads_network.h"
#include "engine/clock.h"

namespace ads {

class MobAdsAppOpen final : public MobAdsNetwork::Format {
 public:
  using Format::Format;

  std::string AppOpenId = "test-app-open";  ///< the test ad server's sample unit
  bool appOpenAdUsed = true;
  std::shared_ptr<adsdk::AppOpenAd> OpenAppAd;
  eng::UtcTime loadTime{};
  bool isShowingAd = false;

  void LoadAppOpenAd();
  /// An app-open ad is held and finished loading less than 4 hours ago.
  bool IsAdAvailable() const;
  void ShowAppOpenAd();
  void HandleAdDidDismissFullScreenContent();
  void HandleAdFailedToPresentFullScreenContent(const adsdk::AdError& error);
  void HandleAdDidPresentFullScreenContent();
  void HandleAdDidRecordImpression();

  void sdkStarted() override;
};

}  // namespace ads
