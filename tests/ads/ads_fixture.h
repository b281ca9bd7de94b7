#pragma once
// The real ad manager, the real SDK client and the real test ad server on
// 127.0.0.1, started by the test. Time is the engine's: frames of 1/60 s;
// only the server's answers take wall time, and every wait for them is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "adsdk/network_sdk.h"
#include "adsdk/views.h"
#include "ads/mob_ads_network.h"
#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/net/curl/curl_http.h"
#include "tools/testserver/ad_routes.h"
#include "tools/testserver/server.h"

namespace ads_testing {

/// Lets every request through, as a grown-up answering the gate would.
struct PassingGate : eng::GrownUpGate {
  int asked = 0;
  void ask(std::function<void()> passed) override {
    ++asked;
    passed();
  }
};

class AdsTest : public ::testing::Test {
 protected:
  AdsTest() : routes(testserver::defaultCreativesDir()) {
    routes.registerOn(server.routes());
    EXPECT_TRUE(server.start());
  }
  // The server stops before its routes go, so a request still in flight never
  // reaches them; the engine goes first, closing its kept-alive connections.
  ~AdsTest() override {
    engine.reset();
    server.stop();
  }

  /// The clock the next boot's engine reads UTC from (none: the system's).
  std::function<std::unique_ptr<eng::WallClock>(eng::Engine&)> wallClock;

  /// An engine pointed at `url` (default: the test's server); no scene yet.
  eng::Engine& boot(const std::string& url = "", double timeout = 5) {
    eng::EngineConfig config;
    config.sceneDirs = eng::sceneDirs();
    config.http = eng::makeCurlHttpClient;
    config.wallClock = wallClock;
    engine = std::make_unique<eng::Engine>(config);
    app::registerAllTypes(engine->registry());
    sdk = &adsdk::useNetworkSdk(*engine, {.baseUrl = url.empty() ? server.url() : url, .timeoutSeconds = timeout});
    return *engine;
  }

  /// Loads a scene holding one manager with these settings (merged over ours).
  void loadManagerScene(const std::string& sceneName, nlohmann::json settings = nlohmann::json::object()) {
    nlohmann::json manager = {{"type", "MobAdsNetwork"},
                              {"PackageName", "com.example.kids"},
                              {"InterstitialIds", {"int-1", "int-2", "int-3"}},
                              {"customBannerUsed", false},
                              // Each test turns on the formats it is about.
                              {"rewardedAdUsed", false},
                              {"rewardedInterstitialUsed", false},
                              {"appOpenAdUsed", false},
                              {"nativeAdUsed", false}};
    for (auto& [k, v] : settings.items()) manager[k] = v;
    nlohmann::json scene = {{"objects", {{{"name", "AdsManager"}, {"components", {manager}}}}}};
    engine->loadSceneFromJson(sceneName, scene, sceneName + ".json");
  }

  ads::MobAdsNetwork& manager() {
    auto* m = ads::MobAdsNetwork::instance(*engine);
    EXPECT_NE(m, nullptr);
    return *m;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->step(1.0 / 60);
  }
  /// Runs frames until `done` holds; false after 10 s of wall time or 3000 frames.
  /// Each frame gives the server's threads a millisecond, so a loaded machine
  /// still sees chained answers (a native ad takes three) within the frames.
  bool until(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < 3000; ++i) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
      engine->step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the server answers on its own threads
    }
    return done();
  }
  bool logged(const std::string& line) const { return engine->log().contains(line); }
  size_t count(const std::string& line) const { return engine->log().count(line); }
  bool untilLogged(const std::string& line, size_t times = 1) {
    return until([&] { return count(line) >= times; });
  }
  /// The drawn ad of that name ("TestAdBanner", ...), active, or nullptr.
  eng::GameObject* drawn(const std::string& name) { return engine->find(name); }

  int adRequests(const std::string& unit) { return server.counter().count("/ads/ad", unit); }

  testserver::TestServer server;
  testserver::AdRoutes routes;
  std::unique_ptr<eng::Engine> engine;
  adsdk::NetworkSdk* sdk = nullptr;
};

}  // namespace ads_testing
