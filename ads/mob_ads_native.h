#pragma once
// MobAdsNetwork's native ad: requested once, filled into the panel by the
// per-frame step (never in the SDK's handler), shown and hidden by switching
// its canvas.
#include <memory>
#include <string>

#include "adsdk/native.h"
#include "ads/mob_ads_network.h"
#include "engine/registry.h"

namespace ads {

class MobAdsNative final : public MobAdsNetwork::Format {
 public:
  using Format::Format;

  std::string NativeId = "test-native";  ///< the test ad server's sample unit
  bool nativeAdUsed = true;
  eng::ObjectRef nativeAdCanvas;
  eng::ObjectRef adNativePanel;
  eng::ObjectRef adIcon, adChoices;
  eng::ObjectRef adHeadline, adCallToAction, adAdvertiser;
  std::shared_ptr<adsdk::NativeAd> nativeAd;
  bool nativeAdLoaded = false;
  /// The loader of the last native request; the SDK answers only while it is held.
  std::shared_ptr<adsdk::AdLoader> nativeAdLoader;

  void RequestNativeAd();
  void ShowNativeAd();
  void HideNativeAd();
  void HandleNativeAdLoaded(const std::shared_ptr<adsdk::NativeAd>& ad);
  void HandleNativeAdFailedToLoad(const adsdk::AdError& error);

  void started() override;
  void sdkStarted() override;
  void step() override;

 private:
  void enableCanvas(bool on);
};

}  // namespace ads
