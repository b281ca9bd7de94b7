#pragma once
// The advertising SDK as the ad manager sees it: start-up, the global request
// configuration, ad requests and what every format shares. Each format has a
// header of its own (adsdk/<format>.h: banner, interstitial, rewarded, ...):
// its handle with its events and the call that makes one, which the SDK
// provides through format(). One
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
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/signal.h"

namespace eng {
class Engine;
}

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

  /// What this SDK gives for one format: the format's own header declares
  /// the struct of its calls, and an implementation provides it once.
  template <class Format>
  const Format& format() const {
    auto it = formats_.find(std::type_index(typeid(Format)));
    if (it == formats_.end()) throw std::logic_error(std::string("this ad SDK has no ") + typeid(Format).name());
    return *static_cast<const Format*>(it->second.get());
  }

 protected:
  template <class Format>
  void provide(Format format) {
    formats_[std::type_index(typeid(Format))] = std::make_shared<const Format>(std::move(format));
  }

 private:
  std::map<std::type_index, std::shared_ptr<const void>> formats_;
};

/// The engine's SDK, made on first use: the test ad server's client at the
/// engine's ad address, child-directed from the start.
AdSdk& sdk(eng::Engine& engine);

}  // namespace adsdk
