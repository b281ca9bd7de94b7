// The network client's app-open ads: loaded through a completion callback;
// showing one raises its presentation, its impression and its paid event.
#include "adsdk/app_open.h"

#include "adsdk/net_full_screen.h"

namespace adsdk {

namespace {

class NetAppOpen final : public CallbackLoaded<AppOpenAd> {
 public:
  NetAppOpen(NetworkSdk& sdk, std::string unit) : CallbackLoaded(sdk, std::move(unit), "app_open", "TestAdAppOpen") {}
  void show() override {
    if (!present()) {
      deliver<NetAppOpen>([](NetAppOpen& a) { a.onAdFailedToPresentFullScreenContent.raise(notShown(true)); });
      return;
    }
    deliver<NetAppOpen>([](NetAppOpen& a) {
      a.onAdDidPresentFullScreenContent.raise();
      a.onAdDidRecordImpression.raise();
      // Test ads earn nothing; the paid event still comes, as a real one's would.
      a.onPaidEvent.raise(AdValue{"USD", 0});
    });
  }

 private:
  void closed(bool) override {
    deliver<NetAppOpen>([](NetAppOpen& a) { a.onAdDidDismissFullScreenContent.raise(); });
  }
};

const NetworkFormat kAppOpen([](NetworkSdk& sdk) {
  sdk.provide(AppOpenFormat{
      .load = [&sdk](std::string unit, ScreenOrientation, const AdRequest&, LoadCallback<AppOpenAd> done) {
        auto ad = std::make_shared<NetAppOpen>(sdk, std::move(unit));
        sdk.views().add(ad);
        sdk.keep(ad);
        ad->startLoad(std::move(done));
      }});
});

}  // namespace

void loadAppOpenAd(AdSdk& sdk, std::string unit, ScreenOrientation orientation, const AdRequest& request,
                   LoadCallback<AppOpenAd> done) {
  sdk.format<AppOpenFormat>().load(std::move(unit), orientation, request, std::move(done));
}

}  // namespace adsdk
