/*
 * Loads one app-open ad, keeps it with its load time, and shows it on request while it is less
 * than four hours old. OpenAppDemoScript drives it: its start() asks for the load and
 * ShowOpenAppAd() asks for the showing. The load answer fills ad and loadTime, which
 * ShowAdIfAvailable checks before it hooks up the event handlers. A dismissal or a failed
 * presentation drops the ad and asks for the next one.
 */
#include "ads/app_open_ad_manager.h"

#include "ads/app_open_age.h"
#include "engine/engine.h"

namespace ads {

// The state object is made without an engine, and the other methods dereference engine_, so it has
// to be reached through here before anything else is called on it.
AppOpenAdManager& AppOpenAdManager::Instance(eng::Engine& engine) {
  AppOpenAdManager& m = engine.state<AppOpenAdManager>();
  m.engine_ = &engine;
  return m;
}

void AppOpenAdManager::LoadAd() {
  // The previous ad stays until the new one arrives.
  adsdk::loadAppOpenAd(adsdk::sdk(*engine_), AD_UNIT_ID, adsdk::ScreenOrientation::Portrait, adsdk::AdRequest{},
                                     [alive = std::weak_ptr<bool>(alive_), this](std::shared_ptr<adsdk::AppOpenAd> loaded,
                                                                                 const adsdk::AdError* error) {
                                       // The answer can come after the holder is gone. The weak
                                       // pointer expires with it, so this test must stay ahead of
                                       // any use of `this`.
                                       if (!alive.lock()) return;
                                       if (error) {
                                         engine_->log().line(appOpenLoadFailed(error));
                                         // A failed load leaves the earlier ad and its loadTime as
                                         // they were, and nothing here asks again.
                                         return;
                                       }
                                       ad = std::move(loaded);
                                       // The age counts from the arrival, not from the request,
                                       // and is set together with the ad it belongs to.
                                       loadTime = engine_->utcNow();
                                     });
}

bool AppOpenAdManager::IsAdAvailable() const { return ad && appOpenAdFresh(loadTime, engine_->utcNow()); }

void AppOpenAdManager::ShowAdIfAvailable() {
  // isShowingAd turns true only with the did-present event, so a second call before that event
  // still gets past this test.
  if (!IsAdAvailable() || isShowingAd) return;
  // Attached anew before each showing; detached first so a show asked twice
  // before the first is presented does not hear every event twice.
  ad->onAdDidDismissFullScreenContent.detach(this);
  ad->onAdFailedToPresentFullScreenContent.detach(this);
  ad->onAdDidPresentFullScreenContent.detach(this);
  ad->onAdDidRecordImpression.detach(this);
  ad->onPaidEvent.detach(this);
  ad->onAdDidDismissFullScreenContent.attach(this, [this] { HandleAdDidDismissFullScreenContent(); });
  ad->onAdFailedToPresentFullScreenContent.attach(
      this, [this](const adsdk::AdError& e) { HandleAdFailedToPresentFullScreenContent(e); });
  ad->onAdDidPresentFullScreenContent.attach(this, [this] { HandleAdDidPresentFullScreenContent(); });
  ad->onAdDidRecordImpression.attach(this, [this] { HandleAdDidRecordImpression(); });
  ad->onPaidEvent.attach(this, [this](const adsdk::AdValue& v) { HandlePaidEvent(v); });
  ad->show();
}

void AppOpenAdManager::HandleAdDidDismissFullScreenContent() {
  engine_->log().line("Closed app open ad");
  ad.reset();
  // Without this reset ShowAdIfAvailable would turn down every later ad.
  isShowingAd = false;
  LoadAd();
}

void AppOpenAdManager::HandleAdFailedToPresentFullScreenContent(const adsdk::AdError& error) {
  engine_->log().line(appOpenPresentFailed(error));
  ad.reset();
  LoadAd();
}

void AppOpenAdManager::HandleAdDidPresentFullScreenContent() {
  engine_->log().line("Displayed app open ad");
  isShowingAd = true;
}

void AppOpenAdManager::HandleAdDidRecordImpression() { engine_->log().line("Recorded ad impression"); }

void AppOpenAdManager::HandlePaidEvent(const adsdk::AdValue& value) {
  engine_->log().line("Received paid event. (currency: " + value.currencyCode + ", value: " +
                      std::to_string(value.valueMicros));
}

void OpenAppDemoScript::start() { AppOpenAdManager::Instance(engine()).LoadAd(); }
void OpenAppDemoScript::ShowOpenAppAd() { AppOpenAdManager::Instance(engine()).ShowAdIfAvailable(); }

}  // namespace ads
