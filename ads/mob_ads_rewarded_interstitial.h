#pragma once
// MobAdsNetwork's rewarded interstitials: loaded through a callback, loaded
// again at every showing and dismissal; the reward is only logged.
#include <memory>
#include <string>

#include "adsdk/rewarded_interstitial.h"
#include "ads/mob_ads_network.h"

namespace ads {

class MobAdsRewardedInterstitial final : public MobAdsNetwork::Format {
 public:
  using Format::Format;

  std::string RewardedInterstitialId = "test-rewarded-interstitial";  ///< the test ad server's sample unit
  bool rewardedInterstitialUsed = true;
  std::shared_ptr<adsdk::RewardedInterstitialAd> rewardedInterstitialAd;

  void CreateAndLoadRewardedInterstitialAd();
  void adLoadCallback(std::shared_ptr<adsdk::RewardedInterstitialAd> ad, const adsdk::AdError* error);
  void ShowRewardedInterstitialAd();
  void UserEarnedRewardCallback(const adsdk::Reward& reward);
  void RemoveRewardedInterstitialEvents();
  void HandleAdFailedToPresent(const adsdk::AdError& error);
  void HandleAdDidPresent();
  void HandleAdDidDismiss();
  void HandlePaidEvent(const adsdk::AdValue& value);

  void sdkStarted() override;
};

}  // namespace ads
