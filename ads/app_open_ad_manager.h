#pragma once
// AppOpenAdManager: a small app-open ad holder of its own, apart from the ad
// manager, driven by OpenAppDemoScript. It keeps its previous ad until a new
// one arrives and attaches its handlers just before each showing.
#include <memory>

#include "adsdk/app_open.h"
#include "engine/behaviour.h"
#include "engine/clock.h"

namespace eng {
class Registry;
}

namespace ads {

class AppOpenAdManager {
 public:
  /// This engine's one holder, made on first use and kept for the run.
  static AppOpenAdManager& Instance(eng::Engine& engine);

  static constexpr const char* AD_UNIT_ID = "test-app-open-demo";

  std::shared_ptr<adsdk::AppOpenAd> ad;
  bool isShowingAd = false;
  eng::UtcTime loadTime{};

  void LoadAd();
  bool IsAdAvailable() const;
  void ShowAdIfAvailable();

  void HandleAdDidDismissFullScreenContent();
  void HandleAdFailedToPresentFullScreenContent(const adsdk::AdError& error);
  void HandleAdDidPresentFullScreenContent();
  void HandleAdDidRecordImpression();
  void HandlePaidEvent(const adsdk::AdValue& value);

 private:
  eng::Engine* engine_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for load answers after the engine's state goes
};

class OpenAppDemoScript : public eng::Behaviour {
 public:
  void start() override;
  void ShowOpenAppAd();
};

}  // namespace ads
