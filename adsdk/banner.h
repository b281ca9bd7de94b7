#pragma once
// Banners: a strip or a rectangle at one place of the screen, loaded (again)
// with every loadAd.
#include <functional>
#include <memory>
#include <string>

#include "adsdk/sdk.h"

namespace adsdk {

/// Loads (again) with loadAd; shown once it has loaded unless hidden.
class BannerView : public LoadableAd {
 public:
  virtual void show() = 0;
  virtual void hide() = 0;
  /// Takes it off the screen for good; no event follows.
  virtual void destroy() = 0;
};

/// What an SDK provides for banners.
struct BannerFormat {
  std::function<std::shared_ptr<BannerView>(std::string unit, AdSize size, AdPosition position)> create;
};

std::shared_ptr<BannerView> createBannerView(AdSdk& sdk, std::string unit, AdSize size, AdPosition position);

}  // namespace adsdk
