#pragma once
// Where the test ads are drawn: one kept overlay canvas ("TestAds") above the
// game's UI, with one object per ad made from the engine's UI elements: the
// creative, a "Test ad" label and, for full-screen ads, a close control. The
// ads only hold their state; AdViews brings the objects in line with it once
// a frame, so an ad handle never touches scene objects itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adsdk/sdk.h"
#include "engine/behaviour.h"

namespace eng {
class Registry;
}

namespace adsdk {

struct Creative;
class NetworkSdk;

/// An ad as the views see it.
class DrawnAd {
 public:
  virtual ~DrawnAd() = default;
  /// On screen now.
  virtual bool drawn() const = 0;
  /// The creative to show; nullptr before one has loaded.
  virtual const Creative* creative() const = 0;
  /// The player tapped the creative.
  virtual void clicked() = 0;
  /// The close control was tapped, or a headless full-screen ad's time ran out.
  virtual void closeTapped() {}
  /// Real time at which a full-screen ad came up.
  virtual double shownAt() const { return 0; }
  virtual bool fullScreen() const { return false; }
  virtual bool gone() const = 0;
  AdSize size;
  AdPosition position = AdPosition::Center;
  std::string view;  ///< the object name it is drawn under; empty: by its kind
};

class AdViews : public eng::Behaviour {
 public:
  static constexpr int kSortingOrder = 900;  ///< within the banner layer; full-screen ads lie on their own layer
  static constexpr float kSmartBannerHeight = 50;
  static constexpr float kBannerLabelSize = 20;  ///< reads about 15 px high at 960 x 640

  NetworkSdk* sdk = nullptr;

  void add(std::weak_ptr<DrawnAd> ad);
  void update() override;
  void onDestroy() override;
  /// Brings the objects in line with the ads at once.
  void sync();

 private:
  struct Entry {
    std::weak_ptr<DrawnAd> ad;
    uint32_t object = 0;
    const Creative* shown = nullptr;
  };
  uint32_t build(const std::shared_ptr<DrawnAd>& ad, const std::weak_ptr<DrawnAd>& weak);
  std::vector<Entry> entries_;
};

/// The object name an ad is drawn under ("TestAdBanner", "TestAdRectangle", "TestAdInterstitial").
std::string viewName(const DrawnAd& ad);

void registerAdSdk(eng::Registry& registry);

}  // namespace adsdk
