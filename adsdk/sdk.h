#pragma once
// The advertising SDK as the ad manager sees it: start-up, the global request
// configuration, ad requests and every ad format with its events. One
// implementation here (network_sdk.h) is a client of the test ad server; a
// store build would put a real SDK behind the same interface.
//
// Every event reaches the game on the main thread at the frame step for
// deferred events, in the order the SDK raised it, never inside the call
// that caused it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/signal.h"

namespace eng {
class Engine;
class GameObject;
class Texture;
}  // namespace eng

namespace adsdk {

/// What one ad load asks for beyond the global configuration.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

enum class Tag { Unspecified, Yes, No };

/// Applies to every request the SDK makes.
struct RequestConfiguration {
  Tag tagForChildDirectedTreatment = Tag::Unspecified;
  Tag tagForUnderAgeOfConsent = Tag::Unspecified;
  std::string maxAdContentRating;  ///< "G", "PG", "T", "MA"; empty: none
  bool nonPersonalizedAds = false;
};

/// How the start-up went; the game may ignore it.
struct InitializationStatus {
  bool ready = false;
  std::string message;  ///< why not, when not ready
};

struct AdError {
  std::string message;
};
struct AdValue {
  std::string currencyCode;
  int64_t valueMicros = 0;
};
struct Reward {
  std::string type;
  double amount = 0;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
enum class ScreenOrientation { Portrait, Landscape };

struct AdSize {
  int width = 0, height = 0;  ///< canvas pixels; a smart banner is the screen's width and a height the SDK picks
  bool smart = false;
  static AdSize smartBanner() { return {0, 0, true}; }
  static AdSize mediumRectangle() { return {300, 250, false}; }
};

/// What every ad that loads through loadAd has: its load and its events.
class LoadableAd {
 public:
  virtual ~LoadableAd() = default;
  eng::Signal<> onAdLoaded;
  eng::Signal<const AdError&> onAdFailedToLoad;
  eng::Signal<> onAdOpening;
  eng::Signal<> onAdClosed;
  eng::Signal<const AdValue&> onPaid;
  virtual void loadAd(const AdRequest& request) = 0;
};

/// Loads (again) with loadAd; shown once it has loaded unless hidden.
class BannerView : public LoadableAd {
 public:
  virtual void show() = 0;
  virtual void hide() = 0;
  /// Takes it off the screen for good; no event follows.
  virtual void destroy() = 0;
};

class InterstitialAd : public LoadableAd {
 public:
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  virtual void destroy() = 0;
};

class RewardedAd : public LoadableAd {
 public:
  eng::Signal<const AdError&> onAdFailedToShow;
  eng::Signal<const Reward&> onUserEarnedReward;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
};

class RewardedInterstitialAd {
 public:
  virtual ~RewardedInterstitialAd() = default;
  eng::Signal<const AdError&> onAdFailedToPresentFullScreenContent;
  eng::Signal<> onAdDidPresentFullScreenContent;
  eng::Signal<> onAdDidDismissFullScreenContent;
  eng::Signal<const AdValue&> onPaidEvent;
  virtual void show(std::function<void(const Reward&)> userEarnedReward) = 0;
  virtual void destroy() = 0;
};

class AppOpenAd {
 public:
  virtual ~AppOpenAd() = default;
  eng::Signal<> onAdDidDismissFullScreenContent;
  eng::Signal<const AdError&> onAdFailedToPresentFullScreenContent;
  eng::Signal<> onAdDidPresentFullScreenContent;
  eng::Signal<> onAdDidRecordImpression;
  eng::Signal<const AdValue&> onPaidEvent;
  virtual void show() = 0;
  virtual void destroy() = 0;
};

/// A native ad's parts, laid out by the game in its own panel.
class NativeAd {
 public:
  virtual ~NativeAd() = default;
  virtual std::shared_ptr<eng::Texture> iconTexture() const = 0;
  virtual std::shared_ptr<eng::Texture> adChoicesLogoTexture() const = 0;
  virtual std::string headlineText() const = 0;
  virtual std::string callToActionText() const = 0;
  virtual std::string advertiserText() const = 0;
  /// Tells the SDK which scene object shows which part (for clicks and impressions).
  virtual bool registerIconImageGameObject(eng::GameObject& object) = 0;
  virtual bool registerAdChoicesLogoGameObject(eng::GameObject& object) = 0;
  virtual bool registerHeadlineTextGameObject(eng::GameObject& object) = 0;
  virtual bool registerCallToActionTextGameObject(eng::GameObject& object) = 0;
  virtual bool registerAdvertiserTextGameObject(eng::GameObject& object) = 0;
};

class AdLoader {
 public:
  virtual ~AdLoader() = default;
  eng::Signal<const std::shared_ptr<NativeAd>&> onNativeAdLoaded;
  eng::Signal<const AdError&> onAdFailedToLoad;
  virtual void loadAd(const AdRequest& request) = 0;
};

template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, const AdError* error)>;

class AdSdk {
 public:
  virtual ~AdSdk() = default;
  /// Starts the SDK; `done` runs once it has started or failed to. Every call starts it again.
  virtual void initialize(std::function<void(const InitializationStatus&)> done) = 0;
  virtual void setRequestConfiguration(RequestConfiguration configuration) = 0;
  virtual const RequestConfiguration& requestConfiguration() const = 0;
  /// iOS only: pause the app while an ad covers it.
  virtual void setiOSAppPauseOnBackground(bool pause) = 0;

  virtual std::shared_ptr<BannerView> createBannerView(std::string unit, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> createInterstitial(std::string unit) = 0;
  virtual std::shared_ptr<RewardedAd> createRewardedAd(std::string unit) = 0;
  virtual void loadRewardedInterstitialAd(std::string unit, const AdRequest& request,
                                          LoadCallback<RewardedInterstitialAd> done) = 0;
  virtual void loadAppOpenAd(std::string unit, ScreenOrientation orientation, const AdRequest& request,
                             LoadCallback<AppOpenAd> done) = 0;
  virtual std::shared_ptr<AdLoader> createNativeAdLoader(std::string unit) = 0;
};

/// The engine's SDK, made on first use: the test ad server's client at the
/// engine's ad address, child-directed from the start.
AdSdk& sdk(eng::Engine& engine);

}  // namespace adsdk
