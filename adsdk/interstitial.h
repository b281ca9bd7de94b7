#pragma once
// Interstitials: a full-screen ad loaded in advance and shown once.
#include <functional>
#include <memory>
#include <string>

#include "adsdk/sdk.h"

namespace adsdk {

class InterstitialAd : public LoadableAd {
 public:
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  virtual void destroy() = 0;
};

/// What an SDK provides for interstitials.
struct InterstitialFormat {
  std::function<std::shared_ptr<InterstitialAd>(std::string unit)> create;
};

std::shared_ptr<InterstitialAd> createInterstitial(AdSdk& sdk, std::string unit);

}  // namespace adsdk
