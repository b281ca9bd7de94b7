#pragma once
// MobAdsNetwork's rewarded ads: a rewarded ad pays through the last success
// callback a caller handed over.
#include <functional>
#include <memory>
#include <string>

#include "adsdk/rewarded.h"
#include "ads/mob_ads_network.h"

namespace ads {

class MobAdsRewarded final : public MobAdsNetwork::Format {
 public:
  using Format::Format;

  std::string RewardedVideoId = "test-rewarded";  ///< the test ad server's sample unit
  bool rewardedAdUsed = true;
  std::shared_ptr<adsdk::RewardedAd> rewardedAd;
  std::function<void()> successAction, failAction;

  void CreateAndLoadRewardedAd();
  void ShowRewardedAd();
  void ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail);
  void RemoveRewardedEvents();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const adsdk::AdError& error);
  void OnSuccess(const adsdk::Reward& reward);
  void HandleRewardedAdClosed();

  void sdkStarted() override;
};

}  // namespace ads
