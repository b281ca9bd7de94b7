#pragma once
// The SDK as a client of the test ad server (tools/testserver): start-up
// fetches the server's configuration, an ad load is a GET of an ad answer for
// one unit followed by a GET of its creative, and the creatives are drawn as
// clearly labelled test ads on a canvas of their own (views.h).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adsdk/sdk.h"

namespace eng {
class Engine;
}

namespace adsdk {

class AdViews;
class DrawnAd;

struct NetworkSettings {
  std::string baseUrl;            ///< the ad server, "http://127.0.0.1:PORT"
  double timeoutSeconds = 10;     ///< each request, connect included
  size_t maxAnswerBytes = 64 << 10;
  size_t maxCreativeBytes = 2 << 20;
  int maxCreativeSide = 2048;     ///< pixels; a larger image is refused before it is decoded
  double closeAfter = 3;          ///< seconds a full-screen ad stays up headless, until the server says otherwise
};

/// A loaded creative: its picture, where a tap on it leads, how long it stays up headless.
struct Creative {
  std::shared_ptr<eng::Texture> texture;
  std::string click;
  double closeAfter = 3;
};

class NetworkSdk final : public AdSdk {
 public:
  NetworkSdk(eng::Engine& engine, NetworkSettings settings);
  ~NetworkSdk() override;

  void initialize(std::function<void(const InitializationStatus&)> done) override;
  void setRequestConfiguration(RequestConfiguration configuration) override { config_ = std::move(configuration); }
  const RequestConfiguration& requestConfiguration() const override { return config_; }
  void setiOSAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
  bool iOSAppPauseOnBackground() const { return pauseOnBackground_; }

  std::shared_ptr<BannerView> createBannerView(std::string unit, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> createInterstitial(std::string unit) override;
  std::shared_ptr<RewardedAd> createRewardedAd(std::string unit) override;
  void loadRewardedInterstitialAd(std::string unit, const AdRequest& request,
                                  LoadCallback<RewardedInterstitialAd> done) override;
  void loadAppOpenAd(std::string unit, ScreenOrientation orientation, const AdRequest& request,
                     LoadCallback<AppOpenAd> done) override;
  std::shared_ptr<AdLoader> createNativeAdLoader(std::string unit) override;

  NetworkSettings& settings() { return settings_; }
  eng::Engine& engine() { return engine_; }

  // For the ads this SDK makes.
  using FetchDone = std::function<void(std::optional<Creative> creative, const std::string& error)>;
  /// Loads an ad answer and its creative for one unit; `done` runs once at the
  /// frame step for deferred events unless the fetch is cancelled first.
  uint64_t fetch(const std::string& unit, const std::string& format, FetchDone done);
  void cancelFetch(uint64_t ticket);
  /// Raises an event at the next frame step for deferred events, in order.
  void emit(std::function<void()> event);
  /// Starts fetches whose unit's back-off has passed; once a frame.
  void tick();
  /// The canvas object the ads are drawn on, made when first needed.
  AdViews& views();
  /// Lets go of the views object (the SDK is being replaced).
  void detachViews();

 private:
  struct Pending {
    uint64_t ticket;
    std::string unit, format;
    FetchDone done;
  };
  struct Backoff {
    int failures = 0;
    double notBefore = 0;
  };
  void start(Pending p);
  void finish(uint64_t ticket, const std::string& unit, std::optional<Creative> creative, const std::string& error);
  std::string adUrl(const std::string& unit, const std::string& format) const;
  void fetchCreative(uint64_t ticket, const std::string& unit, const std::string& url, std::string click, double closeAfter);

  eng::Engine& engine_;
  NetworkSettings settings_;
  RequestConfiguration config_;
  bool pauseOnBackground_ = false;
  uint64_t nextTicket_ = 0;
  std::map<uint64_t, Pending> running_;  // ticket → its done, while a request of it is in flight
  std::map<uint64_t, uint64_t> httpOf_;  // ticket → the HTTP request in flight
  std::deque<Pending> waiting_;          // held back by their unit's back-off
  std::map<std::string, Backoff> backoff_;
  std::vector<uint64_t> starts_;  // start-up requests in flight
  uint32_t viewsObject_ = 0;
};

/// The engine's SDK replaced by a network client with these settings (tests,
/// another server); returns it.
NetworkSdk& useNetworkSdk(eng::Engine& engine, NetworkSettings settings);

/// Decodes a PNG creative, refusing anything that is not a PNG or is larger
/// than maxSide a side before decoding it; nullptr with *error set.
std::shared_ptr<eng::Texture> decodeCreative(const std::string& bytes, int maxSide, std::string* error);

}  // namespace adsdk
