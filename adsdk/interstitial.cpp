// The network client's interstitials: drawn full screen with a close control
// once shown, shown once per load.
#include "adsdk/interstitial.h"

#include "adsdk/net_ad.h"

namespace adsdk {

namespace {

// Keeps "loaded" and "on screen" as two flags. An arriving creative sets ready_, and show() swaps
// it for showing_, so a second show() needs another load.
class NetInterstitial final : public NetAd<InterstitialAd> {
 public:
  NetInterstitial(NetworkSdk& sdk, std::string unit) : NetAd(sdk, std::move(unit), "interstitial") {}
  void loadAd(const AdRequest&) override {
    // While the ad is up a new load is refused, since its creative would replace the one being
    // drawn.
    if (destroyed_ || showing_) return;
    // The old creative stays stored, so this flag alone keeps a failed reload from leaving the
    // earlier ad showable.
    ready_ = false;
    load();
  }
  bool isLoaded() const override { return ready_ && !destroyed_; }
  void show() override {
    if (!isLoaded() || showing_) {
      sdk_.engine().log().line("Test ad SDK: interstitial for " + unit_ + " is not loaded; nothing shown");
      return;
    }
    ready_ = false;  // an interstitial is shown once
    showing_ = true;
    shownAt_ = sdk_.engine().time().unscaledTime;
    // Handlers run from the SDK's event queue, after show() has returned.
    raise([](NetAd& a) { a.onAdOpening.raise(); });
  }
  void destroy() override {
    cancel();
    // raise() checks this flag at delivery, so events already queued are dropped too, and an ad
    // destroyed on screen raises no onAdClosed.
    destroyed_ = true;
    showing_ = false;
  }
  bool drawn() const override { return showing_ && !destroyed_; }
  bool fullScreen() const override { return true; }
  double shownAt() const override { return shownAt_; }
  void clicked() override { leave(); }
  void closeTapped() override {
    if (!showing_) return;
    showing_ = false;
    raise([](NetAd& a) { a.onAdClosed.raise(); });
  }

 private:
  void loaded() override {
    ready_ = true;
    NetAd::loaded();
  }
  bool ready_ = false, showing_ = false;
  double shownAt_ = 0;
};

const NetworkFormat kInterstitial([](NetworkSdk& sdk) {
  sdk.provide(InterstitialFormat{.create = [&sdk](std::string unit) {
    auto i = std::make_shared<NetInterstitial>(sdk, std::move(unit));
    sdk.views().add(i);
    return std::static_pointer_cast<InterstitialAd>(i);
  }});
});

}  // namespace

std::shared_ptr<InterstitialAd> createInterstitial(AdSdk& sdk, std::string unit) {
  return sdk.format<InterstitialFormat>().create(std::move(unit));
}

}  // namespace adsdk
