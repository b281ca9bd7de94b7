// The network client's full-screen formats beyond the interstitial: rewarded
// ads, rewarded interstitials and app-open ads. Each is drawn full screen
// with a close control; a reward is earned by watching the ad for the time
// the server's answer gives, and closing it sooner earns nothing.
#include <algorithm>

#include "adsdk/net_ad.h"

namespace adsdk {

namespace {

// What the three share: loaded once, shown once, kept alive by the SDK while
// on screen. Destroying the handle of an ad on screen leaves it there until
// it is dismissed, and its dismissal is still delivered.
template <class Handle>
class NetFullScreen : public NetAd<Handle> {
 public:
  using Base = NetAd<Handle>;
  NetFullScreen(NetworkSdk& sdk, std::string unit, std::string format, std::string view)
      : Base(sdk, std::move(unit), std::move(format)) {
    this->view = std::move(view);
  }

  bool ready() const { return ready_ && !released_; }
  bool drawn() const override { return showing_; }
  bool fullScreen() const override { return true; }
  double shownAt() const override { return shownAt_; }
  bool gone() const override { return released_ && !showing_; }
  void clicked() override { this->leave(); }
  void closeTapped() override {
    if (!showing_) return;
    showing_ = false;
    const Creative* c = this->creative();
    bool watched = c && this->sdk_.engine().time().unscaledTime - shownAt_ >= c->closeAfter - 1e-6;
    closed(watched);
    // Let go only once the dismissal has been delivered.
    deliver([](NetFullScreen& a) { a.sdk_.letGo(&a); });
  }

 protected:
  void loaded() override { ready_ = true; }
  /// Comes up on screen; false (nothing shown) when it cannot.
  bool present() {
    if (!ready()) return false;
    ready_ = false;  // shown once
    showing_ = true;
    shownAt_ = this->sdk_.engine().time().unscaledTime;
    this->sdk_.keep(std::static_pointer_cast<DrawnAd>(this->shared_from_this()));
    return true;
  }
  void release() {
    this->cancel();
    released_ = true;
    if (!showing_) this->destroyed_ = true;  // nothing of it is delivered any more
  }
  /// The format's own events at dismissal; `watched`: it stayed up its whole time.
  virtual void closed(bool watched) = 0;

  /// Raises an event of the ad on screen: delivered even if its handle is
  /// destroyed meanwhile, since the player still sees the ad.
  template <class Self = NetFullScreen, class Fn>
  void deliver(Fn fn) {
    this->sdk_.emit([self = std::static_pointer_cast<NetFullScreen>(this->shared_from_this()), fn] {
      fn(static_cast<Self&>(*self));
    });
  }

  bool ready_ = false, showing_ = false, released_ = false;
  double shownAt_ = 0;
};

AdError notShown(bool shownBefore) {
  return {shownBefore ? "The ad has already been shown" : "The ad is not loaded"};
}

class NetRewarded final : public NetFullScreen<RewardedAd> {
 public:
  NetRewarded(NetworkSdk& sdk, std::string unit) : NetFullScreen(sdk, std::move(unit), "rewarded", "TestAdRewarded") {}
  void loadAd(const AdRequest&) override {
    if (released_ || showing_) return;
    ready_ = false;
    shownOnce_ = false;
    load();
  }
  bool isLoaded() const override { return ready(); }
  void show() override {
    if (!present()) {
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
    if (watched) deliver<NetRewarded>([](NetRewarded& a) { a.onUserEarnedReward.raise(Reward{"coins", 1}); });
    deliver<NetRewarded>([](NetRewarded& a) { a.onAdClosed.raise(); });
  }
  bool shownOnce_ = false;
};

// Rewarded interstitials and app-open ads load through a completion callback.
template <class Handle>
class CallbackLoaded : public NetFullScreen<Handle> {
 public:
  using NetFullScreen<Handle>::NetFullScreen;
  void startLoad(LoadCallback<Handle> done) {
    done_ = std::move(done);
    this->load();
  }
  void destroy() override { this->release(); }

 protected:
  void loaded() override {
    NetFullScreen<Handle>::loaded();
    this->raise([](NetAd<Handle>& a) { static_cast<CallbackLoaded&>(a).answer(nullptr); });
  }
  void failed(const std::string& error) override {
    this->raise([error](NetAd<Handle>& a) {
      AdError e{error};
      static_cast<CallbackLoaded&>(a).answer(&e);
    });
  }

 private:
  void answer(const AdError* error) {
    LoadCallback<Handle> done = std::move(done_);
    done_ = nullptr;
    auto self = this->shared_from_this();
    this->sdk_.letGo(this);
    if (!done) return;
    if (error)
      done(nullptr, error);
    else
      done(std::static_pointer_cast<Handle>(self), nullptr);
  }
  LoadCallback<Handle> done_;
};

class NetRewardedInterstitial final : public CallbackLoaded<RewardedInterstitialAd> {
 public:
  NetRewardedInterstitial(NetworkSdk& sdk, std::string unit)
      : CallbackLoaded(sdk, std::move(unit), "rewarded_interstitial", "TestAdRewardedInterstitial") {}
  void show(std::function<void(const Reward&)> userEarnedReward) override {
    if (!present()) {
      deliver<NetRewardedInterstitial>([](NetRewardedInterstitial& a) { a.onAdFailedToPresentFullScreenContent.raise(notShown(true)); });
      return;
    }
    reward_ = std::move(userEarnedReward);
    deliver<NetRewardedInterstitial>([](NetRewardedInterstitial& a) { a.onAdDidPresentFullScreenContent.raise(); });
  }

 private:
  void closed(bool watched) override {
    if (watched && reward_)
      deliver<NetRewardedInterstitial>([reward = reward_](NetRewardedInterstitial&) { reward(Reward{"coins", 1}); });
    reward_ = nullptr;
    deliver<NetRewardedInterstitial>([](NetRewardedInterstitial& a) { a.onAdDidDismissFullScreenContent.raise(); });
  }
  std::function<void(const Reward&)> reward_;
};

class NetAppOpen final : public CallbackLoaded<AppOpenAd> {
 public:
  NetAppOpen(NetworkSdk& sdk, std::string unit) : CallbackLoaded(sdk, std::move(unit), "app_open", "TestAdAppOpen") {}
  void show() override {
    if (!present()) {
      deliver<NetAppOpen>([](NetAppOpen& a) { a.onAdFailedToPresentFullScreenContent.raise(notShown(true)); });
      return;
    }
    deliver<NetAppOpen>([](NetAppOpen& a) {
      a.onAdDidPresentFullScreenContent.raise();
      a.onAdDidRecordImpression.raise();
      // Test ads earn nothing; the paid event still comes, as a real one's would.
      a.onPaidEvent.raise(AdValue{"USD", 0});
    });
  }

 private:
  void closed(bool) override {
    deliver<NetAppOpen>([](NetAppOpen& a) { a.onAdDidDismissFullScreenContent.raise(); });
  }
};

}  // namespace

std::shared_ptr<RewardedAd> NetworkSdk::createRewardedAd(std::string unit) {
  auto ad = std::make_shared<NetRewarded>(*this, std::move(unit));
  views().add(ad);
  return ad;
}

void NetworkSdk::loadRewardedInterstitialAd(std::string unit, const AdRequest&, LoadCallback<RewardedInterstitialAd> done) {
  auto ad = std::make_shared<NetRewardedInterstitial>(*this, std::move(unit));
  views().add(ad);
  keep(ad);  // until it answers; the caller owns it from then on
  ad->startLoad(std::move(done));
}

void NetworkSdk::loadAppOpenAd(std::string unit, ScreenOrientation, const AdRequest&, LoadCallback<AppOpenAd> done) {
  auto ad = std::make_shared<NetAppOpen>(*this, std::move(unit));
  views().add(ad);
  keep(ad);
  ad->startLoad(std::move(done));
}

}  // namespace adsdk
