// MobAdsNetwork's native ad: requested once, filled into the panel by the
// per-frame step (never in the SDK's handler), shown and hidden by switching
// its canvas.
#include "ads/mob_ads_network.h"
#include "engine/engine.h"
#include "engine/ui/canvas.h"

namespace ads {

// Each request makes a new loader, and the handlers are attached before loadAd so that no answer
// can be missed.
void MobAdsNetwork::RequestNativeAd() {
  nativeAdLoader = sdk().createNativeAdLoader(NativeId);
  nativeAdLoader->onNativeAdLoaded.attach(this, [this](const std::shared_ptr<adsdk::NativeAd>& ad) { HandleNativeAdLoaded(ad); });
  nativeAdLoader->onAdFailedToLoad.attach(this, [this](const adsdk::AdError& e) { HandleNativeAdFailedToLoad(e); });
  nativeAdLoader->loadAd(CreateAdRequest());
}

// Only stores the ad and raises the flag for update(). If two ads arrive before the next frame,
// the later one fills the panel.
void MobAdsNetwork::HandleNativeAdLoaded(const std::shared_ptr<adsdk::NativeAd>& ad) {
  engine().log().line("Native ad loaded.");
  nativeAd = ad;
  nativeAdLoaded = true;
}

// Asks again at once while the network is reachable and the SDK is ready. Offline, the chain ends
// until RequestNativeAd is called again.
void MobAdsNetwork::HandleNativeAdFailedToLoad(const adsdk::AdError& error) {
  engine().log().line("Native ad failed to load: " + error.message);
  if (engine().networkReachable() && initialized_) RequestNativeAd();
}

namespace {
// Switches the Canvas component and leaves the panel object alone. The panel becomes active only
// when update() has filled it, so a canvas shown earlier does not yet show the panel.
void enableNativeCanvas(MobAdsNetwork& m, bool on) {
  eng::GameObject* o = m.nativeAdCanvas.get(m.engine());
  // A missing object and an object without a Canvas both end as null and share one log line.
  eng::ui::Canvas* canvas = o ? o->get<eng::ui::Canvas>() : nullptr;
  if (!canvas) {
    m.engine().log().line("MobAdsNetwork: no native ad canvas '" + m.nativeAdCanvas.name + "' to " + (on ? "show" : "hide"));
    return;
  }
  canvas->setEnabled(on);
}
}  // namespace

void MobAdsNetwork::ShowNativeAd() { enableNativeCanvas(*this, true); }
void MobAdsNetwork::HideNativeAd() { enableNativeCanvas(*this, false); }

void MobAdsNetwork::registerMoreFormats(eng::TypeBuilder<MobAdsNetwork>& type) {
  type.op("CreateAndLoadRewardedAd", &MobAdsNetwork::CreateAndLoadRewardedAd)
      .op("ShowRewardedAd", [](MobAdsNetwork& m) { m.ShowRewardedAd(); })
      .op("CreateAndLoadRewardedInterstitialAd", &MobAdsNetwork::CreateAndLoadRewardedInterstitialAd)
      .op("ShowRewardedInterstitialAd", &MobAdsNetwork::ShowRewardedInterstitialAd)
      .op("LoadAppOpenAd", &MobAdsNetwork::LoadAppOpenAd)
      .op("ShowAppOpenAd", &MobAdsNetwork::ShowAppOpenAd)
      .op("RequestNativeAd", &MobAdsNetwork::RequestNativeAd)
      .op("ShowNativeAd", &MobAdsNetwork::ShowNativeAd)
      .op("HideNativeAd", &MobAdsNetwork::HideNativeAd);
}

}  // namespace ads
