#include "ads/mob_ads_native.h"

#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace ads {

void MobAdsNative::RequestNativeAd() {
  nativeAdLoader = adsdk::createNativeAdLoader(sdk(), NativeId);
  nativeAdLoader->onNativeAdLoaded.attach(this, [this](const std::shared_ptr<adsdk::NativeAd>& ad) { HandleNativeAdLoaded(ad); });
  nativeAdLoader->onAdFailedToLoad.attach(this, [this](const adsdk::AdError& e) { HandleNativeAdFailedToLoad(e); });
  nativeAdLoader->loadAd(manager_.CreateAdRequest());
}

void MobAdsNative::HandleNativeAdLoaded(const std::shared_ptr<adsdk::NativeAd>& ad) {
  engine().log().line("Native ad loaded.");
  nativeAd = ad;
  nativeAdLoaded = true;
}

void MobAdsNative::HandleNativeAdFailedToLoad(const adsdk::AdError& error) {
  engine().log().line("Native ad failed to load: " + error.message);
  if (engine().networkReachable() && manager_.initialized_) RequestNativeAd();
}

void MobAdsNative::enableCanvas(bool on) {
  eng::GameObject* o = nativeAdCanvas.get(engine());
  eng::ui::Canvas* canvas = o ? o->get<eng::ui::Canvas>() : nullptr;
  if (!canvas) {
    engine().log().line("MobAdsNetwork: no native ad canvas '" + nativeAdCanvas.name + "' to " + (on ? "show" : "hide"));
    return;
  }
  canvas->setEnabled(on);
}

void MobAdsNative::ShowNativeAd() { enableCanvas(true); }
void MobAdsNative::HideNativeAd() { enableCanvas(false); }

void MobAdsNative::started() {
  // Only the kept manager's canvas is kept: a destroyed copy's would pile up
  // one more canvas with every visit to its scene.
  if (eng::GameObject* canvas = nativeAdCanvas.get(engine())) engine().dontDestroyOnLoad(*canvas);
  if (eng::GameObject* panel = adNativePanel.get(engine())) panel->setActive(false);
}

void MobAdsNative::sdkStarted() {
  if (nativeAdUsed) RequestNativeAd();
}

// The panel is filled in the per-frame step, on the main thread, never in the SDK's handler.
void MobAdsNative::step() {
  if (!nativeAdLoaded) return;
  nativeAdLoaded = false;
  if (!nativeAd) return;
  eng::Engine& e = engine();
  eng::GameObject* icon = adIcon.get(e);
  eng::GameObject* choices = adChoices.get(e);
  eng::GameObject* headline = adHeadline.get(e);
  eng::GameObject* action = adCallToAction.get(e);
  eng::GameObject* advertiser = adAdvertiser.get(e);
  if (!icon || !choices || !headline || !action || !advertiser) {
    e.log().line("MobAdsNetwork: the native ad panel needs adIcon, adChoices, adHeadline, adCallToAction and adAdvertiser");
    return;
  }
  adsdk::NativeAd& ad = *nativeAd;
  if (auto* raw = icon->get<eng::ui::RawImage>()) raw->setTexture(ad.iconTexture());
  if (auto* raw = choices->get<eng::ui::RawImage>()) raw->setTexture(ad.adChoicesLogoTexture());
  if (auto* t = headline->get<eng::ui::Text>()) t->setText(ad.headlineText());
  if (auto* t = advertiser->get<eng::ui::Text>()) t->setText(ad.advertiserText());
  if (auto* t = action->get<eng::ui::Text>()) t->setText(ad.callToActionText());
  ad.registerIconImageGameObject(*icon);
  ad.registerAdChoicesLogoGameObject(*choices);
  ad.registerHeadlineTextGameObject(*headline);
  ad.registerCallToActionTextGameObject(*action);
  ad.registerAdvertiserTextGameObject(*advertiser);
  if (eng::GameObject* panel = adNativePanel.get(e)) panel->setActive(true);
}

namespace {
using M = MobAdsNetwork;
using F = MobAdsNative;
const M::FormatType kNative(
    40, &M::make<F>, [](eng::TypeBuilder<M>& type) {
      type.setting("NativeId", M::field(&F::NativeId))
          .setting("nativeAdUsed", M::field(&F::nativeAdUsed))
          .setting("nativeAdCanvas", M::field(&F::nativeAdCanvas))
          .setting("adNativePanel", M::field(&F::adNativePanel))
          .setting("adIcon", M::field(&F::adIcon))
          .setting("adChoices", M::field(&F::adChoices))
          .setting("adHeadline", M::field(&F::adHeadline))
          .setting("adCallToAction", M::field(&F::adCallToAction))
          .setting("adAdvertiser", M::field(&F::adAdvertiser))
          .op("RequestNativeAd", M::call(&F::RequestNativeAd))
          .op("ShowNativeAd", M::call(&F::ShowNativeAd))
          .op("HideNativeAd", M::call(&F::HideNativeAd));
    });
}  // namespace

}  // namespace ads
