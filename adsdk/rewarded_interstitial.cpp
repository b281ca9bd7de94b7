// The network client's rewarded interstitials: loaded through a completion
// callback, the reward given to the callback passed to show.
#include "adsdk/rewarded_interstitial.h"

#include "adsdk/net_full_screen.h"

namespace adsdk {

namespace {

// Each load makes a new one of these. The callback given to a successful show waits in reward_
// until the ad closes.
class NetRewardedInterstitial final : public CallbackLoaded<RewardedInterstitialAd> {
 public:
  NetRewardedInterstitial(NetworkSdk& sdk, std::string unit)
      : CallbackLoaded(sdk, std::move(unit), "rewarded_interstitial", "TestAdRewardedInterstitial") {}
  void show(std::function<void(const Reward&)> userEarnedReward) override {
    if (!present()) {
      deliver<NetRewardedInterstitial>([](NetRewardedInterstitial& a) { a.onAdFailedToPresentFullScreenContent.raise(notShown(true)); });
      return;
    }
    // Stored only after present() succeeded: a refused show never runs its callback and leaves an
    // earlier one in place.
    reward_ = std::move(userEarnedReward);
    deliver<NetRewardedInterstitial>([](NetRewardedInterstitial& a) { a.onAdDidPresentFullScreenContent.raise(); });
  }

 private:
  void closed(bool watched) override {
    // An empty callback is allowed and skipped, as calling an empty std::function throws. The
    // lambda takes a copy because reward_ is cleared below, before the queued call runs.
    if (watched && reward_)
      deliver<NetRewardedInterstitial>([reward = reward_](NetRewardedInterstitial&) { reward(Reward{"coins", 1}); });
    // Cleared whether or not a reward was due, so the ad doesn't hold on to what the callback
    // captured.
    reward_ = nullptr;
    deliver<NetRewardedInterstitial>([](NetRewardedInterstitial& a) { a.onAdDidDismissFullScreenContent.raise(); });
  }
  std::function<void(const Reward&)> reward_;
};

const NetworkFormat kRewardedInterstitial([](NetworkSdk& sdk) {
  sdk.provide(RewardedInterstitialFormat{
      .load = [&sdk](std::string unit, const AdRequest&, LoadCallback<RewardedInterstitialAd> done) {
        auto ad = std::make_shared<NetRewardedInterstitial>(sdk, std::move(unit));
        sdk.views().add(ad);
        // The views get only a weak reference, so without this the local pointer could be the last
        // owner when the lambda returns.
        sdk.keep(ad);  // until it answers; the caller owns it from then on
        ad->startLoad(std::move(done));
      }});
});

}  // namespace

void loadRewardedInterstitialAd(AdSdk& sdk, std::string unit, const AdRequest& request,
                                LoadCallback<RewardedInterstitialAd> done) {
  sdk.format<RewardedInterstitialFormat>().load(std::move(unit), request, std::move(done));
}

}  // namespace adsdk
