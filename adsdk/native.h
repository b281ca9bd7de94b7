#pragma once
// Native ads: the ad's parts (icon, AdChoices logo, texts), laid out by the
// game in its own panel.
#include <functional>
#include <memory>
#include <string>

#include "adsdk/sdk.h"

namespace eng {
class GameObject;
class Texture;
}  // namespace eng

namespace adsdk {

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

/// What an SDK provides for native ads.
struct NativeFormat {
  std::function<std::shared_ptr<AdLoader>(std::string unit)> createLoader;
};

std::shared_ptr<AdLoader> createNativeAdLoader(AdSdk& sdk, std::string unit);

}  // namespace adsdk
