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
class Texture;
struct HttpResponse;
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
  /// A native answer's other parts by name ("headline", "adChoices", ...), checked text.
  std::map<std::string, std::string> assets;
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

  /// Each format's file gives its part of the client here (NetworkFormat).
  using AdSdk::provide;

  NetworkSettings& settings() { return settings_; }
  eng::Engine& engine() { return engine_; }

  // For the ads this SDK makes.
  using FetchDone = std::function<void(std::optional<Creative> creative, const std::string& error)>;
  /// Loads an ad answer and its creative for one unit; `done` runs once at the
  /// frame step for deferred events unless the fetch is cancelled first.
  /// `callerJudges`: the caller still checks what came (a native ad's parts
  /// and logo), so a fetch that succeeds leaves the unit's back-off alone
  /// until the caller's judged().
  uint64_t fetch(const std::string& unit, const std::string& format, FetchDone done, bool callerJudges = false);
  /// The caller's verdict on what a fetch brought: unusable counts against the
  /// unit's back-off as a failed fetch does, so every retry waits ever longer.
  void judged(const std::string& unit, bool usable);
  void cancelFetch(uint64_t ticket);
  /// Raises an event at the next frame step for deferred events, in order.
  void emit(std::function<void()> event);
  /// Starts fetches whose unit's back-off has passed; once a frame.
  void tick();
  /// The canvas object the ads are drawn on, made when first needed.
  AdViews& views();
  /// Lets go of the views object (the SDK is being replaced).
  void detachViews();
  /// Keeps an ad alive while it loads for a callback or is on screen, even
  /// once its owner has destroyed its handle, so it can still say so.
  void keep(std::shared_ptr<DrawnAd> ad);
  void letGo(const DrawnAd* ad);
  /// GETs and decodes one more image of an ad (a native ad's logo) under the
  /// creative limits; `done` runs at the deferred step, not after cancelImage.
  using ImageDone = std::function<void(std::shared_ptr<eng::Texture> texture, const std::string& error)>;
  uint64_t fetchImage(const std::string& url, ImageDone done);
  void cancelImage(uint64_t id);
  /// An ad answer's address made absolute on the ad server; "" unless http(s).
  std::string absoluteUrl(const std::string& address) const;

 private:
  struct Pending {
    uint64_t ticket;
    std::string unit, format;
    FetchDone done;
    bool callerJudges = false;
  };
  struct Backoff {
    int failures = 0;
    double notBefore = 0;
  };
  void start(Pending p);
  void finish(uint64_t ticket, const std::string& unit, std::optional<Creative> creative, const std::string& error);
  std::string adUrl(const std::string& unit, const std::string& format) const;
  /// An answer's picture, decoded (on a worker when it is large); `done` runs
  /// on the main thread, never once this SDK is gone.
  void decodeLater(const eng::HttpResponse& r, ImageDone done);
  void fetchCreative(uint64_t ticket, const std::string& unit, const std::string& url, Creative made);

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
  std::vector<std::shared_ptr<DrawnAd>> shown_;
  std::vector<uint64_t> images_;  // image requests in flight
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // decodes on workers hold it weakly
};

/// A format of the network client, declared once in the format's own file
/// (beside the format's call, so that linking the call links the format):
/// `install` provides the format on every NetworkSdk made from then on.
struct NetworkFormat {
  explicit NetworkFormat(void (*install)(NetworkSdk& sdk));
};

/// The engine's SDK replaced by a network client with these settings (tests,
/// another server); returns it.
NetworkSdk& useNetworkSdk(eng::Engine& engine, NetworkSettings settings);

/// Decodes a PNG creative, refusing anything that is not a PNG or is larger
/// than maxSide a side before decoding it; nullptr with *error set.
std::shared_ptr<eng::Texture> decodeCreative(const std::string& bytes, int maxSide, std::string* error);

}  // namespace adsdk
