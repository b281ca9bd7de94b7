// The network client's rewarded ads: loaded with loadAd, the reward raised as
// an event when the ad was watched to its end.
#include "adsdk/rewarded.h"

#include "adsdk/net_full_screen.h"

namespace adsdk {

namespace {

// One handle serves many showings: after a close, loadAd fetches the next ad. Listeners hear the
// outcome through queued deliver calls, not inside show.
class NetRewarded final : public NetFullScreen<RewardedAd> {
 public:
  NetRewarded(NetworkSdk& sdk, std::string unit) : NetFullScreen(sdk, std::move(unit), "rewarded", "TestAdRewarded") {}
  void loadAd(const AdRequest&) override {
    // A load asked for while the ad is up is dropped without an event, so the showing keeps its
    // state.
    if (released_ || showing_) return;
    ready_ = false;
    shownOnce_ = false;
    load();
  }
  bool isLoaded() const override { return ready(); }
  void show() override {
    if (!present()) {
      // The error is picked now and copied in, since a loadAd before delivery would reset
      // shownOnce_.
      deliver<NetRewarded>([e = notShown(shownOnce_)](NetRewarded& a) { a.onAdFailedToShow.raise(e); });
      return;
    }
    shownOnce_ = true;
    deliver<NetRewarded>([](NetRewarded& a) { a.onAdOpening.raise(); });
  }

 private:
  void loaded() override {
    NetFullScreen::loaded();
    raise([](NetAd& a) { a.onAdLoaded.raise(); });
  }
  void closed(bool watched) override {
    // The reward is queued ahead of the close, so a listener acting on onAdClosed already has it.
    if (watched) deliver<NetRewarded>([](NetRewarded& a) { a.onUserEarnedReward.raise(Reward{"coins", 1}); });
    deliver<NetRewarded>([](NetRewarded& a) { a.onAdClosed.raise(); });
  }
  bool shownOnce_ = false;
};

const NetworkFormat kRewarded([](NetworkSdk& sdk) {
  sdk.provide(RewardedFormat{.create = [&sdk](std::string unit) {
    auto ad = std::make_shared<NetRewarded>(sdk, std::move(unit));
    // The views take a weak reference, so they don't keep the ad alive once its owners let go.
    sdk.views().add(ad);
    return std::static_pointer_cast<RewardedAd>(ad);
  }});
});

}  // namespace

std::shared_ptr<RewardedAd> createRewardedAd(AdSdk& sdk, std::string unit) {
  return sdk.format<RewardedFormat>().create(std::move(unit));
}

}  // namespace adsdk
