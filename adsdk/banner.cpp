// The network client's banners: a smart banner (the "banner" format) or a
// medium rectangle ("mrec"); a tap on one opens its page through the grown-up
// gate and raises its opening and closing.
#include "adsdk/banner.h"

#include "adsdk/net_ad.h"

namespace adsdk {

namespace {

class NetBanner final : public NetAd<BannerView> {
 public:
  NetBanner(NetworkSdk& sdk, std::string unit, AdSize size, AdPosition position)
      : NetAd(sdk, std::move(unit), size.smart ? "banner" : "mrec") {
    this->size = size;
    this->position = position;
  }
  void loadAd(const AdRequest&) override {
    if (!destroyed_) load();
  }
  void show() override { visible_ = true; }
  void hide() override { visible_ = false; }
  void destroy() override {
    cancel();
    destroyed_ = true;
  }
  bool drawn() const override { return !destroyed_ && visible_ && creative_; }
  void clicked() override {
    raise([](NetAd& a) { a.onAdOpening.raise(); });
    leave();
    raise([](NetAd& a) { a.onAdClosed.raise(); });
  }

 private:
  bool visible_ = true;  // a banner shows once loaded unless it was hidden
};

const NetworkFormat kBanner([](NetworkSdk& sdk) {
  sdk.provide(BannerFormat{.create = [&sdk](std::string unit, AdSize size, AdPosition position) {
    auto b = std::make_shared<NetBanner>(sdk, std::move(unit), size, position);
    sdk.views().add(b);
    return std::static_pointer_cast<BannerView>(b);
  }});
});

}  // namespace

std::shared_ptr<BannerView> createBannerView(AdSdk& sdk, std::string unit, AdSize size, AdPosition position) {
  return sdk.format<BannerFormat>().create(std::move(unit), size, position);
}

}  // namespace adsdk
