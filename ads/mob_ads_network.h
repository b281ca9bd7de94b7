#pragma once
// MobAdsNetwork: the game's one ad manager. It keeps itself across scene
// loads, starts the SDK once the network is reachable (retrying every 5 s of
// real time while it is not), loads the formats whose used-flag is on, and
// serves the show and hide calls of the menus, the loading overlays and the
// levels. Banners remember the latest wish and apply it when they load.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adsdk/sdk.h"
#include "ads/banner_status.h"
#include "engine/behaviour.h"
#include "engine/registry.h"
#include "engine/services.h"

namespace ads {

class MobAdsNetwork : public eng::Behaviour, public eng::AdsHost {
 public:
  MobAdsNetwork();
  ~MobAdsNetwork() override;

  BannerStatus statusOfBanner = BannerStatus::Show;
  BannerStatus statusOfCustomBanner = BannerStatus::Show;
  eng::ObjectRef nativeAdCanvas;
  std::string BannerID;
  std::string RewardedVideoId;
  std::string RewardedInterstitialId;
  std::string AppOpenId;
  std::string NativeId;
  std::string PackageName;
  std::vector<std::string> InterstitialIds;
  int32_t interstitialCounter = 0;
  std::shared_ptr<adsdk::BannerView> bannerView, customBannerView;
  std::shared_ptr<adsdk::InterstitialAd> interstitial;
  std::shared_ptr<adsdk::RewardedAd> rewardedAd;
  std::shared_ptr<adsdk::RewardedInterstitialAd> rewardedInterstitialAd;
  std::shared_ptr<adsdk::AppOpenAd> OpenAppAd;
  std::shared_ptr<adsdk::NativeAd> nativeAd;
  bool nativeAdLoaded = false;
  std::chrono::system_clock::time_point loadTime{};
  bool isShowingAd = false;
  /// The SDK reported that it is ready (read through initialized()).
  bool initialized_ = false;
  bool initializedCalled = false;
  bool bannerUsed = true, customBannerUsed = true, intersitialUsed = true, rewardedAdUsed = true,
       rewardedInterstitialUsed = true, appOpenAdUsed = true, nativeAdUsed = true;
  eng::ObjectRef adNativePanel;
  eng::ObjectRef adIcon, adChoices;
  eng::ObjectRef adHeadline, adCallToAction, adAdvertiser;
  std::function<void()> successAction, failAction;

  /// The one live manager of this engine's run, or nullptr.
  static MobAdsNetwork* instance(eng::Engine& engine);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // Start-up.
  void InitializeAds() override;
  eng::Routine InitializeWithTimeDelay();
  adsdk::AdRequest CreateAdRequest() const;
  void RateUs();
  bool initialized() const override { return initialized_; }
  void levelStarted() override;

  // Banners.
  void ShowBanner() override;
  void HideBanner() override;
  void ShowCustomBanner();
  void HideCustomBanner();
  void RequestBanner();
  void RequestCustomBanner();
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const adsdk::AdError& error);
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  void HandleOnCustomAdLoaded();
  void HandleOnCustomAdFailedToLoad(const adsdk::AdError& error);
  void HandleOnCustomAdOpened();
  void HandleOnCustomAdClosed();

  // Interstitials.
  void LoadInterstitial(int32_t id);
  void LoadInterstitial();
  void ShowInterstitial() override;
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const adsdk::AdError& error);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();

  /// The store's app-details link RateUs opens.
  static constexpr const char* kStoreDetailsLink = "https://play.google.com/store/apps/details?id=";

  struct BannerSlot;

 private:
  void onSdkStarted();
  void requestBanner(const BannerSlot& slot);
  void showBanner(const BannerSlot& slot);
  void hideBanner(const BannerSlot& slot);
  void bannerLoaded(const BannerSlot& slot);
  void detachInterstitialHandlers();
  adsdk::AdSdk& sdk();

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the SDK's start-up callback
};

void registerAds(eng::Registry& registry);

}  // namespace ads
