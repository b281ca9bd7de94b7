// MobAdsNetwork's app-open ad: loaded in advance, usable for under four hours
// of the wall clock after it loaded, loaded again after every showing.
#include "ads/app_open_age.h"
#include "ads/mob_ads_network.h"
#include "engine/engine.h"

namespace ads {

// The held ad is destroyed before the request goes out, so until the answer arrives
// IsAdAvailable() is false and ShowAppOpenAd() does nothing. AppOpenAdManager differs here: it
// keeps its old ad meanwhile.
void MobAdsNetwork::LoadAppOpenAd() {
  if (OpenAppAd) {
    OpenAppAd->destroy();
    OpenAppAd.reset();
  }
  sdk().loadAppOpenAd(AppOpenId, adsdk::ScreenOrientation::Portrait, CreateAdRequest(),
                      [alive = std::weak_ptr<bool>(alive_), this](std::shared_ptr<adsdk::AppOpenAd> ad,
                                                                  const adsdk::AdError* error) {
                        if (!alive.lock()) return;
                        // An answer with neither error nor ad counts as a failure too; the log
                        // then gives "no ad" as the reason. OpenAppAd stays empty until something
                        // calls LoadAppOpenAd() again.
                        if (error || !ad) {
                          engine().log().line(appOpenLoadFailed(error));
                          return;
                        }
                        OpenAppAd = std::move(ad);
                        // Every load brings a new ad object, so attaching once here is enough and
                        // ShowAppOpenAd() has nothing to detach.
                        OpenAppAd->onAdDidDismissFullScreenContent.attach(
                            this, [this] { HandleAdDidDismissFullScreenContent(); });
                        OpenAppAd->onAdFailedToPresentFullScreenContent.attach(
                            this, [this](const adsdk::AdError& e) { HandleAdFailedToPresentFullScreenContent(e); });
                        OpenAppAd->onAdDidPresentFullScreenContent.attach(
                            this, [this] { HandleAdDidPresentFullScreenContent(); });
                        OpenAppAd->onAdDidRecordImpression.attach(this, [this] { HandleAdDidRecordImpression(); });
                        // Starts the four hours: an ad that arrived at 10:00 can be shown at 13:59
                        // but no longer at 14:00.
                        loadTime = engine().utcNow();
                      });
}

bool MobAdsNetwork::IsAdAvailable() const { return OpenAppAd && appOpenAdFresh(loadTime, engine().utcNow()); }

void MobAdsNetwork::ShowAppOpenAd() {
  if (!IsAdAvailable() || isShowingAd) return;
  OpenAppAd->show();
}

void MobAdsNetwork::HandleAdDidDismissFullScreenContent() {
  engine().log().line("Closed app open ad");
  isShowingAd = false;
  // Loading again also destroys the ad just shown, since LoadAppOpenAd() clears OpenAppAd first.
  LoadAppOpenAd();
}

void MobAdsNetwork::HandleAdFailedToPresentFullScreenContent(const adsdk::AdError& error) {
  engine().log().line(appOpenPresentFailed(error));
  LoadAppOpenAd();
}

void MobAdsNetwork::HandleAdDidPresentFullScreenContent() {
  engine().log().line("Displayed app open ad");
  isShowingAd = true;
}

void MobAdsNetwork::HandleAdDidRecordImpression() { engine().log().line("Recorded ad impression"); }

// registerAds() uses the first entry and onSdkStarted() the second. There is no per-frame step
// because this format works from SDK events alone, and update() skips a null step.
const MobAdsNetwork::Format MobAdsNetwork::kAppOpenFormat = {
    .registerType =
        [](eng::TypeBuilder<MobAdsNetwork>& type) {
          type.setting("AppOpenId", &MobAdsNetwork::AppOpenId)
              .setting("appOpenAdUsed", &MobAdsNetwork::appOpenAdUsed)
              .op("LoadAppOpenAd", &MobAdsNetwork::LoadAppOpenAd)
              .op("ShowAppOpenAd", &MobAdsNetwork::ShowAppOpenAd);
        },
    .sdkStarted =
        [](MobAdsNetwork& m) {
          // The flag is read once, when the SDK reports ready; switching it on later loads nothing
          // by itself.
          if (m.appOpenAdUsed) m.LoadAppOpenAd();
        },
    .step = nullptr,
};

}  // namespace ads
