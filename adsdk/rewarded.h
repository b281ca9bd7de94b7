#pragma once
// Rewarded ads: full screen, loaded with loadAd; watched to the end they earn
// a reward.
#include <functional>
#include <memory>
#include <string>

#include "adsdk/sdk.h"

namespace adsdk {

class RewardedAd : public LoadableAd {
 public:
  eng::Signal<const AdError&> onAdFailedToShow;
  eng::Signal<const Reward&> onUserEarnedReward;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
};

/// What an SDK provides for rewarded ads.
struct RewardedFormat {
  std::function<std::shared_ptr<RewardedAd>(std::string unit)> create;
};

std::shared_ptr<RewardedAd> createRewardedAd(AdSdk& sdk, std::string unit);

}  // namespace adsdk
