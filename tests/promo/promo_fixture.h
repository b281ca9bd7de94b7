#pragma once
// The feed and icon views against the test server's feed routes on
// 127.0.0.1, with the real HTTP client. Every request the game sends is
// recorded with the game time it went out and the game time its answer came.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/net/curl/curl_http.h"
#include "promo/server_icon_ad.h"
#include "promo/ts_icon_ads.h"
#include "tests/engine/temp_dir.h"
#include "tools/testserver/feed_routes.h"

namespace promo_test {

struct Sent {
  std::string url;
  double sentAt = 0;
  double answeredAt = -1;  ///< game time the answer reached the game; -1 while none
  std::string error;
  int status = 0;
};

class RecordingHttp : public eng::HttpClient {
 public:
  RecordingHttp(eng::Engine& engine, std::unique_ptr<eng::HttpClient> inner)
      : engine_(engine), inner_(std::move(inner)), sent_(std::make_shared<std::vector<Sent>>()) {}
  uint64_t get(eng::HttpRequest request, eng::HttpCallback done) override {
    size_t at = sent_->size();
    sent_->push_back({request.url, engine_.time().time});
    uint64_t id = inner_->get(std::move(request), [this, at, log = sent_, done = std::move(done)](const eng::HttpResponse& r) {
      (*log)[at].answeredAt = engine_.time().time;
      (*log)[at].error = r.error;
      (*log)[at].status = r.status;
      done(r);
    });
    index_[id] = at;
    return id;
  }
  /// A cancelled request is no longer in flight (the scene's ad manager cancels loads it replaces).
  void cancel(uint64_t id) override {
    inner_->cancel(id);
    if (auto it = index_.find(id); it != index_.end() && (*sent_)[it->second].answeredAt < 0) {
      (*sent_)[it->second].answeredAt = engine_.time().time;
      (*sent_)[it->second].error = "cancelled";
    }
  }
  void poll() override { inner_->poll(); }
  std::shared_ptr<std::vector<Sent>> sent() const { return sent_; }

 private:
  eng::Engine& engine_;
  std::unique_ptr<eng::HttpClient> inner_;
  std::shared_ptr<std::vector<Sent>> sent_;
  std::map<uint64_t, size_t> index_;
};

/// The feed routes on a free port of 127.0.0.1, serving `folder`.
class FeedServer {
 public:
  explicit FeedServer(const std::filesystem::path& folder) : routes(folder) {
    std::string error;
    if (!routes.load(&error)) ADD_FAILURE() << error;
    routes.registerOn(server.routes());
    if (!server.start()) ADD_FAILURE() << "the test server did not start";
  }
  std::string url(const std::string& path) const { return server.url() + path; }

  testserver::FeedRoutes routes;  // outlives the server's handlers
  testserver::TestServer server;
  testserver::RequestCounter& counter = server.counter();
};

/// One icon view: a frame image (its `rt`), the icon with its button and a
/// badge child that shows with the icon.
inline std::string view(const std::string& name, int indexOfAd, float x = 0) {
  return R"({"name": ")" + name + R"(_frame", "position": [)" + std::to_string(x) +
         R"(, 0], "components": [{"type": "RectTransform", "size": [120, 120]}, {"type": "Image"}]},
          {"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
         R"(, 0], "components": [{"type": "RectTransform", "size": [100, 100]}, {"type": "Image"}, {"type": "UIButton"},
            {"type": "TSIconAds", "indexOfAd": )" + std::to_string(indexOfAd) + R"(, "rt": ")" + name + R"(_frame"}],
           "children": [{"name": ")" + name + R"(_badge", "active": false}]})";
}

/// A first scene with StageCamera and the feed object: placements "menu_1",
/// "menu_2" (views "icon_1", "icon_2" for records 1 and 2) and the pop-up
/// "popup" (view "icon_pop" for record 3, inactive).
inline std::string firstScene(const std::string& feedUrl, const std::string& extraViews = "") {
  return R"({"objects": [
    {"name": "StageCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "ServerIconAD", "components": [
      {"type": "ServerIconAD", "fetchURL": ")" + feedUrl + R"(", "iconsPlacements": ["menu_1", "menu_2", "popup"]},
      {"type": "Canvas"}],
     "children": [
      {"name": "menu_1", "position": [-300, 0], "children": [)" + view("icon_1", 1) + R"(]},
      {"name": "menu_2", "position": [300, 0], "children": [)" + view("icon_2", 2) + (extraViews.empty() ? "" : ", ") +
         extraViews + R"(]},
      {"name": "popup", "active": false, "children": [)" + view("icon_pop", 3) + R"(]}]}]})";
}

inline const char* kAwayScene = R"({"objects": [
  {"name": "StageCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]}]})";

class PromoTest : public ::testing::Test {
 protected:
  PromoTest() : PromoTest(DOLPHIN_FEED_DIR) {}
  explicit PromoTest(const std::filesystem::path& feedFolder) : server(feedFolder) {}

  /// Starts the game on Promo_First (build index 0) with the scene given.
  void start(const std::string& firstSceneJson, bool reachable = true) {
    scenes.write("Promo_First.json", firstSceneJson);
    scenes.write("Promo_Away.json", kAwayScene);
    eng::EngineConfig config;
    config.sceneDirs = {scenes.path()};
    config.http = recordingHttp();
    engine = std::make_unique<eng::Engine>(config);
    app::registerAllTypes(engine->registry());
    engine->setBuildList({"Promo_First", "Promo_Away"});
    engine->setNetworkReachable(reachable);
    engine->loadSceneNow("Promo_First");
  }

  /// Starts the real game on Main_Menu with --feed pointing at the test server.
  void startGame() {
    eng::EngineConfig config;
    config.sceneDirs = eng::sceneDirs();
    config.feedUrl = server.url("/feed");
    config.http = recordingHttp();
    engine = std::make_unique<eng::Engine>(config);
    app::registerAllTypes(engine->registry());
    int count = 0;
    const char* const* names = app::buildScenes(&count);
    engine->setBuildList(std::vector<std::string>(names, names + count));
    // A returning player: the first-start panels have been answered.
    for (const char* key : {"PrivacyCheck", "onetimepolicy", "ConsentSet"}) engine->prefs().setInt(key, 1);
    engine->loadSceneNow("Main_Menu");
  }

  /// Real HTTP that keeps a list of what it sent in `sent`.
  std::function<std::unique_ptr<eng::HttpClient>(eng::Engine&)> recordingHttp() {
    return [this](eng::Engine& e) {
      auto recording = std::make_unique<RecordingHttp>(e, eng::makeCurlHttpClient(e));
      sent = recording->sent();
      return recording;
    };
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->step(1.0 / 60);
  }
  /// Runs frames until `done` holds, giving the server real time to answer
  /// (at most `seconds` of game time).
  bool runUntil(const std::function<bool()>& done, double seconds = 60) {
    double until = engine->time().time + seconds;
    while (!done()) {
      if (engine->time().time > until) return false;
      frames(1);
      // While a request is out the server needs a moment of real time, and so does a decode on a worker.
      promo::ServerIconAD* f = promo::ServerIconAD::instance(*engine);
      if (inFlight() || (f && f->iconsLoading() > 0)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  bool inFlight() const {
    for (auto& s : *sent)
      if (s.answeredAt < 0) return true;
    return false;
  }
  promo::ServerIconAD& feed() {
    promo::ServerIconAD* f = promo::ServerIconAD::instance(*engine);
    if (!f) throw std::runtime_error("no feed instance");
    return *f;
  }
  promo::TSIconAds& iconView(const std::string& name) { return *engine->findAny(name)->get<promo::TSIconAds>(); }
  /// Log lines that start with `prefix`.
  std::vector<std::string> logged(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& line : engine->log().recent())
      if (line.starts_with(prefix)) out.push_back(line);
    return out;
  }
  /// The feed is in and every image answered and handled.
  bool settle() {
    bool ok = runUntil([&] {
      return feed().adsFetched && !inFlight() && feed().iconsLoading() == 0;
    });
    frames(2);  // a routine takes its answer in the frame after it came
    return ok;
  }

  FeedServer server;
  testing_support::TempDir scenes;
  std::unique_ptr<eng::Engine> engine;
  std::shared_ptr<std::vector<Sent>> sent;
};

}  // namespace promo_test
