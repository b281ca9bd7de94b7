#pragma once
// MobAdsNetwork: the game's one ad manager. It keeps itself across scene
// loads, starts the SDK once the network is reachable (retrying every 5 s of
// real time while it is not), loads the formats whose used-flag is on, and
// serves the show and hide calls of the menus, the loading overlays and the
// levels. Banners remember the latest wish and apply it when they load.
// Banners and interstitials are its own; every other format is a Format kept
// whole in ads/mob_ads_<format>.{h,cpp}, which registers itself.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "adsdk/banner.h"
#include "adsdk/interstitial.h"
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
  std::string BannerID;
  std::string PackageName;
  std::vector<std::string> InterstitialIds;
  int32_t interstitialCounter = 0;
  std::shared_ptr<adsdk::BannerView> bannerView, customBannerView;
  std::shared_ptr<adsdk::InterstitialAd> interstitial;
  /// The SDK reported that it is ready (read through initialized()).
  bool initialized_ = false;
  bool initializedCalled = false;
  bool bannerUsed = true, customBannerUsed = true, intersitialUsed = true;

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

  /// The rewarded format's calls (mob_ads_rewarded.cpp), kept here because
  /// the game's other classes ask the manager for a rewarded ad by these names.
  void ShowRewardedAd();
  void ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail);

  /// A format kept whole in its own file: its fields and handlers, what it
  /// does when the manager starts and once the SDK has, and its part of the
  /// per-frame step. Each manager makes one of every registered format.
  class Format {
   public:
    explicit Format(MobAdsNetwork& manager) : manager_(manager) {}
    virtual ~Format() = default;
    /// The kept manager starts (its scene's objects are there).
    virtual void started() {}
    /// The SDK has started: load what the settings ask for.
    virtual void sdkStarted() {}
    /// Once a frame, on the main thread.
    virtual void step() {}

   protected:
    eng::Engine& engine() const { return manager_.engine(); }
    adsdk::AdSdk& sdk() const { return manager_.sdk(); }
    MobAdsNetwork& manager_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for SDK callbacks that may outlive it
  };
  /// Declared once in a format's own file: `make` gives every manager its
  /// object, `registerType` its settings and operations; formats load after
  /// the SDK's start in ascending `order`.
  struct FormatType {
    FormatType(int order, std::unique_ptr<Format> (*make)(MobAdsNetwork& manager),
               void (*registerType)(eng::TypeBuilder<MobAdsNetwork>& type));
  };
  /// A FormatType's `make` for format F.
  template <class F>
  static std::unique_ptr<Format> make(MobAdsNetwork& manager) {
    return std::make_unique<F>(manager);
  }
  /// This manager's object of format F.
  template <class F>
  F& format() const {
    for (const auto& f : formats_)
      if (auto* of = dynamic_cast<F*>(f.get())) return *of;
    throw std::logic_error(std::string("MobAdsNetwork has no format ") + typeid(F).name());
  }
  /// For a format's registerType: a setting that is a field of the format, an
  /// operation that is one of its calls.
  template <class F, class M>
  static auto field(M F::*member) {
    return [member](MobAdsNetwork& m) -> M& { return m.format<F>().*member; };
  }
  template <class F>
  static std::function<void(MobAdsNetwork&)> call(void (F::*fn)()) {
    return [fn](MobAdsNetwork& m) { (m.format<F>().*fn)(); };
  }

  adsdk::AdSdk& sdk();

  struct BannerSlot;

 private:
  void onSdkStarted();
  void requestBanner(const BannerSlot& slot);
  void showBanner(const BannerSlot& slot);
  void hideBanner(const BannerSlot& slot);
  void bannerLoaded(const BannerSlot& slot);
  void detachInterstitialHandlers();

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the SDK's start-up callback
  std::vector<std::unique_ptr<Format>> formats_;  // in their load order
};

void registerAds(eng::Registry& registry);
/// The placement scripts (placements.cpp).
void registerPlacements(eng::Registry& registry);

}  // namespace ads
