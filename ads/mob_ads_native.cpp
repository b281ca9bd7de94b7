// MobAdsNetwork's native ad: requested once, filled into the panel by the
// per-frame step (never in the SDK's handler), shown and hidden by switching
// its canvas.
#include "ads/mob_ads_network.h"
#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace ads {

// Assigning the new loader lets go of the previous one, and with it any answer still due from that
// request. The handlers are attached before loadAd() so that no answer can come while nobody
// listens.
void MobAdsNetwork::RequestNativeAd() {
  nativeAdLoader = sdk().createNativeAdLoader(NativeId);
  nativeAdLoader->onNativeAdLoaded.attach(this, [this](const std::shared_ptr<adsdk::NativeAd>& ad) { HandleNativeAdLoaded(ad); });
  nativeAdLoader->onAdFailedToLoad.attach(this, [this](const adsdk::AdError& e) { HandleNativeAdFailedToLoad(e); });
  nativeAdLoader->loadAd(CreateAdRequest());
}

// Only stores the ad and raises the flag; fillNativePanel() does the drawing in a later update().
// If two ads arrive before that step, the second replaces the first and only it is drawn.
void MobAdsNetwork::HandleNativeAdLoaded(const std::shared_ptr<adsdk::NativeAd>& ad) {
  engine().log().line("Native ad loaded.");
  nativeAd = ad;
  nativeAdLoaded = true;
}

void MobAdsNetwork::HandleNativeAdFailedToLoad(const adsdk::AdError& error) {
  engine().log().line("Native ad failed to load: " + error.message);
  // Asks again only while the network is reachable and the SDK is ready. Once offline the chain of
  // requests ends, and RequestNativeAd() has to be called anew.
  if (engine().networkReachable() && initialized_) RequestNativeAd();
}

namespace {
// Switches the Canvas component and leaves its object active. A missing object and an object
// without a Canvas are treated alike: a log line and no change.
void enableNativeCanvas(MobAdsNetwork& m, bool on) {
  eng::GameObject* o = m.nativeAdCanvas.get(m.engine());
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

namespace {
// The panel is filled in the per-frame step, on the main thread, never in the SDK's handler.
void fillNativePanel(MobAdsNetwork& m) {
  if (!m.nativeAdLoaded) return;
  // Lowered before the checks below, so each loaded ad is tried once. Otherwise a panel with a
  // missing part would write its log line every frame.
  m.nativeAdLoaded = false;
  if (!m.nativeAd) return;
  eng::Engine& e = m.engine();
  eng::GameObject* icon = m.adIcon.get(e);
  eng::GameObject* choices = m.adChoices.get(e);
  eng::GameObject* headline = m.adHeadline.get(e);
  eng::GameObject* action = m.adCallToAction.get(e);
  eng::GameObject* advertiser = m.adAdvertiser.get(e);
  // All five objects are looked up before any is touched, so a missing one leaves the whole panel
  // as it was, not half filled.
  if (!icon || !choices || !headline || !action || !advertiser) {
    e.log().line("MobAdsNetwork: the native ad panel needs adIcon, adChoices, adHeadline, adCallToAction and adAdvertiser");
    return;
  }
  adsdk::NativeAd& ad = *m.nativeAd;
  // The objects are required but their components are not: one without the expected RawImage or
  // Text is skipped quietly and still registered below.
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
  // The panel comes last, so it appears with its content in place; start() had switched it off.
  // Without a panel object the parts are still filled and registered.
  if (eng::GameObject* panel = m.adNativePanel.get(e)) panel->setActive(true);
}
}  // namespace

// The step runs from the manager's update() every frame, even before the SDK has started, and
// returns at once while no new ad is flagged.
const MobAdsNetwork::Format MobAdsNetwork::kNativeFormat = {
    .registerType =
        [](eng::TypeBuilder<MobAdsNetwork>& type) {
          type.setting("NativeId", &MobAdsNetwork::NativeId)
              .setting("nativeAdUsed", &MobAdsNetwork::nativeAdUsed)
              .setting("nativeAdCanvas", &MobAdsNetwork::nativeAdCanvas)
              .setting("adNativePanel", &MobAdsNetwork::adNativePanel)
              .setting("adIcon", &MobAdsNetwork::adIcon)
              .setting("adChoices", &MobAdsNetwork::adChoices)
              .setting("adHeadline", &MobAdsNetwork::adHeadline)
              .setting("adCallToAction", &MobAdsNetwork::adCallToAction)
              .setting("adAdvertiser", &MobAdsNetwork::adAdvertiser)
              .op("RequestNativeAd", &MobAdsNetwork::RequestNativeAd)
              .op("ShowNativeAd", &MobAdsNetwork::ShowNativeAd)
              .op("HideNativeAd", &MobAdsNetwork::HideNativeAd);
        },
    .sdkStarted =
        [](MobAdsNetwork& m) {
          if (m.nativeAdUsed) m.RequestNativeAd();
        },
    .step = fillNativePanel,
};

}  // namespace ads
