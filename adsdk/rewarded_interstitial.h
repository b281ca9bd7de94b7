#pragma once
// Rewarded interstitials: full screen, loaded through a completion callback;
// the reward callback is given when the ad is shown.
#include <functional>
#include <memory>
#include <string>

#include "adsdk/sdk.h"

namespace adsdk {

class RewardedInterstitialAd {
 public:
  virtual ~RewardedInterstitialAd() = default;
  eng::Signal<const AdError&> onAdFailedToPresentFullScreenContent;
  eng::Signal<> onAdDidPresentFullScreenContent;
  eng::Signal<> onAdDidDismissFullScreenContent;
  eng::Signal<const AdValue&> onPaidEvent;
  virtual void show(std::function<void(const Reward&)> userEarnedReward) = 0;
  virtual void destroy() = 0;
};

/// What an SDK provides for rewarded interstitials.
struct RewardedInterstitialFormat {
  std::function<void(std::string unit, const AdRequest& request, LoadCallback<RewardedInterstitialAd> done)> load;
};

void loadRewardedInterstitialAd(AdSdk& sdk, std::string unit, const AdRequest& request,
                                LoadCallback<RewardedInterstitialAd> done);

}  // namespace adsdk
