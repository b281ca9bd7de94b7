#include "ads/mob_ads_app_open.h"

#include "ads/app_open_age.h"
#include "engine/engine.h"

namespace ads {

void MobAdsAppOpen::LoadAppOpenAd() {
  if (OpenAppAd) {
    OpenAppAd->destroy();
    OpenAppAd.reset();
  }
  adsdk::loadAppOpenAd(sdk(), AppOpenId, adsdk::ScreenOrientation::Portrait, manager_.CreateAdRequest(),
                      [alive = std::weak_ptr<bool>(alive_), this](std::shared_ptr<adsdk::AppOpenAd> ad,
                                                                  const adsdk::AdError* error) {
                        if (!alive.lock()) return;
                        if (error || !ad) {
                          engine().log().line(appOpenLoadFailed(error));
                          return;
                        }
                        OpenAppAd = std::move(ad);
                        OpenAppAd->onAdDidDismissFullScreenContent.attach(
                            this, [this] { HandleAdDidDismissFullScreenContent(); });
                        OpenAppAd->onAdFailedToPresentFullScreenContent.attach(
                            this, [this](const adsdk::AdError& e) { HandleAdFailedToPresentFullScreenContent(e); });
                        OpenAppAd->onAdDidPresentFullScreenContent.attach(
                            this, [this] { HandleAdDidPresentFullScreenContent(); });
                        OpenAppAd->onAdDidRecordImpression.attach(this, [this] { HandleAdDidRecordImpression(); });
                        loadTime = engine().utcNow();
                      });
}

bool MobAdsAppOpen::IsAdAvailable() const { return OpenAppAd && appOpenAdFresh(loadTime, engine().utcNow()); }

void MobAdsAppOpen::ShowAppOpenAd() {
  if (!IsAdAvailable() || isShowingAd) return;
  OpenAppAd->show();
}

void MobAdsAppOpen::HandleAdDidDismissFullScreenContent() {
  engine().log().line("Closed app open ad");
  isShowingAd = false;
  LoadAppOpenAd();
}

void MobAdsAppOpen::HandleAdFailedToPresentFullScreenContent(const adsdk::AdError& error) {
  engine().log().line(appOpenPresentFailed(error));
  LoadAppOpenAd();
}

void MobAdsAppOpen::HandleAdDidPresentFullScreenContent() {
  engine().log().line("Displayed app open ad");
  isShowingAd = true;
}

void MobAdsAppOpen::HandleAdDidRecordImpression() { engine().log().line("Recorded ad impression"); }

void MobAdsAppOpen::sdkStarted() {
  if (appOpenAdUsed) LoadAppOpenAd();
}

namespace {
using M = MobAdsNetwork;
using F = MobAdsAppOpen;
const M::FormatType kAppOpen(
    30, &M::make<F>, [](eng::TypeBuilder<M>& type) {
      type.setting("AppOpenId", M::field(&F::AppOpenId))
          .setting("appOpenAdUsed", M::field(&F::appOpenAdUsed))
          .op("LoadAppOpenAd", M::call(&F::LoadAppOpenAd))
          .op("ShowAppOpenAd", M::call(&F::ShowAppOpenAd));
    });
}  // namespace

}  // namespace ads
