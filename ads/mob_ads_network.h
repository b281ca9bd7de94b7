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
#include "engine/clock.h"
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
  eng::UtcTime loadTime{};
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

  // Rewarded and rewarded-interstitial ads (mob_ads_rewarded.cpp), app-open
  // ads (mob_ads_app_open.cpp) and the native panel (mob_ads_native.cpp).
  void CreateAndLoadRewardedAd();
  void ShowRewardedAd();
  void ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail);
  void RemoveRewardedEvents();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const adsdk::AdError& error);
  void OnSuccess(const adsdk::Reward& reward);
  void HandleRewardedAdClosed();
  void CreateAndLoadRewardedInterstitialAd();
  void adLoadCallback(std::shared_ptr<adsdk::RewardedInterstitialAd> ad, const adsdk::AdError* error);
  void ShowRewardedInterstitialAd();
  void UserEarnedRewardCallback(const adsdk::Reward& reward);
  void RemoveRewardedInterstitialEvents();
  void HandleAdFailedToPresent(const adsdk::AdError& error);
  void HandleAdDidPresent();
  void HandleAdDidDismiss();
  void HandlePaidEvent(const adsdk::AdValue& value);
  void LoadAppOpenAd();
  /// An app-open ad is held and finished loading less than 4 hours ago.
  bool IsAdAvailable() const;
  void ShowAppOpenAd();
  void HandleAdDidDismissFullScreenContent();
  void HandleAdFailedToPresentFullScreenContent(const adsdk::AdError& error);
  void HandleAdDidPresentFullScreenContent();
  void HandleAdDidRecordImpression();
  void RequestNativeAd();
  void ShowNativeAd();
  void HideNativeAd();
  void HandleNativeAdLoaded(const std::shared_ptr<adsdk::NativeAd>& ad);
  void HandleNativeAdFailedToLoad(const adsdk::AdError& error);
  /// The loader of the last native request; the SDK answers only while it is held.
  std::shared_ptr<adsdk::AdLoader> nativeAdLoader;

  /// A format beyond banners and interstitials, kept whole in its own file
  /// (mob_ads_rewarded.cpp, mob_ads_app_open.cpp, mob_ads_native.cpp): its
  /// settings and operations, what it loads once the SDK has started, and its
  /// part of the per-frame step.
  struct Format {
    void (*registerType)(eng::TypeBuilder<MobAdsNetwork>& type);
    void (*sdkStarted)(MobAdsNetwork& manager);
    void (*step)(MobAdsNetwork& manager);  ///< nullptr: none
  };
  static const Format kRewardedFormat, kRewardedInterstitialFormat, kAppOpenFormat, kNativeFormat;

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
/// The placement scripts (placements.cpp).
void registerPlacements(eng::Registry& registry);

}  // namespace ads
