// The network client's native ads: the server's answer names an icon, an
// AdChoices logo, a headline, a call to action and an advertiser; the game
// lays them out in its own panel and registers the objects that show them,
// and a tap on any of those leaves the game through the grown-up gate.
#include <array>

#include "adsdk/native.h"

#include "adsdk/network_sdk.h"
#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace adsdk {

namespace {

class NetNativeAd final : public NativeAd, public std::enable_shared_from_this<NetNativeAd> {
 public:
  NetNativeAd(eng::Engine& engine, Creative creative, std::shared_ptr<eng::Texture> logo)
      : engine_(engine), creative_(std::move(creative)), logo_(std::move(logo)) {}

  std::shared_ptr<eng::Texture> iconTexture() const override { return creative_.texture; }
  std::shared_ptr<eng::Texture> adChoicesLogoTexture() const override { return logo_; }
  std::string headlineText() const override { return asset("headline"); }
  std::string callToActionText() const override { return asset("callToAction"); }
  std::string advertiserText() const override { return asset("advertiser"); }
  bool registerIconImageGameObject(eng::GameObject& o) override { return attach(o); }
  bool registerAdChoicesLogoGameObject(eng::GameObject& o) override { return attach(o); }
  bool registerHeadlineTextGameObject(eng::GameObject& o) override { return attach(o); }
  bool registerCallToActionTextGameObject(eng::GameObject& o) override { return attach(o); }
  bool registerAdvertiserTextGameObject(eng::GameObject& o) override { return attach(o); }

 private:
  std::string asset(const char* name) const {
    auto it = creative_.assets.find(name);
    return it == creative_.assets.end() ? "" : it->second;
  }
  // The registered object becomes a button that leads to the ad's page; one
  // registered again for a later ad leads to the later ad's page.
  bool attach(eng::GameObject& o) {
    if (!o.get<eng::ui::RectTransform>()) return false;
    auto* button = o.get<eng::ui::Button>();
    if (!button) button = o.add<eng::ui::Button>("UIButton");
    if (auto* g = o.get<eng::ui::Graphic>()) g->raycastTarget = true;
    button->removeAllListeners();
    button->addListener([weak = weak_from_this()] {
      if (auto self = weak.lock(); self && !self->creative_.click.empty()) self->engine_.leaveGame(self->creative_.click);
    });
    return true;
  }

  eng::Engine& engine_;
  Creative creative_;
  std::shared_ptr<eng::Texture> logo_;
};

class NetNativeLoader final : public AdLoader, public std::enable_shared_from_this<NetNativeLoader> {
 public:
  NetNativeLoader(NetworkSdk& sdk, std::string unit) : sdk_(sdk), unit_(std::move(unit)) {}
  ~NetNativeLoader() override { cancel(); }

  void loadAd(const AdRequest&) override {
    cancel();
    ticket_ = sdk_.fetch(
        unit_, "native",
        [weak = weak_from_this()](std::optional<Creative> c, const std::string& error) {
          auto self = weak.lock();
          if (!self) return;
          self->ticket_ = 0;
          if (!c) return self->fail(error);
          self->fetchLogo(std::move(*c));
        },
        true);
  }

 private:
  void fetchLogo(Creative creative) {
    for (const char* part : {"headline", "callToAction", "advertiser", "adChoices"})
      if (!creative.assets.count(part)) return unusable(std::string("Native ad answer has no ") + part);
    std::string url = sdk_.absoluteUrl(creative.assets["adChoices"]);
    if (url.empty()) return unusable("Native ad answer has no http(s) AdChoices address");
    image_ = sdk_.fetchImage(url, [weak = weak_from_this(), creative = std::move(creative)](
                                      std::shared_ptr<eng::Texture> logo, const std::string& error) {
      auto self = weak.lock();
      if (!self) return;
      self->image_ = 0;
      if (!logo) return self->unusable("AdChoices logo: " + error);
      self->sdk_.judged(self->unit_, true);
      auto ad = std::make_shared<NetNativeAd>(self->sdk_.engine(), creative, std::move(logo));
      self->sdk_.emit([weak, ad] {
        if (auto s = weak.lock()) s->onNativeAdLoaded.raise(ad);
      });
    });
  }
  // The fetch succeeded but the answer can't make an ad: the SDK's back-off
  // still counts it, or a manager retrying at every failure asks at once.
  void unusable(const std::string& error) {
    sdk_.judged(unit_, false);
    fail(error);
  }
  void fail(const std::string& error) {
    sdk_.emit([weak = weak_from_this(), error] {
      if (auto s = weak.lock()) s->onAdFailedToLoad.raise(AdError{error});
    });
  }
  void cancel() {
    if (ticket_) sdk_.cancelFetch(ticket_);
    if (image_) sdk_.cancelImage(image_);
    ticket_ = image_ = 0;
  }

  NetworkSdk& sdk_;
  std::string unit_;
  uint64_t ticket_ = 0, image_ = 0;
};

const NetworkFormat kNative([](NetworkSdk& sdk) {
  sdk.provide(NativeFormat{.createLoader = [&sdk](std::string unit) {
    return std::static_pointer_cast<AdLoader>(std::make_shared<NetNativeLoader>(sdk, std::move(unit)));
  }});
});

}  // namespace

std::shared_ptr<AdLoader> createNativeAdLoader(AdSdk& sdk, std::string unit) {
  return sdk.format<NativeFormat>().createLoader(std::move(unit));
}

}  // namespace adsdk
