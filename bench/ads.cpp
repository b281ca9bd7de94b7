// What the ads cost: a drawn Main_Menu frame with both banners on screen
// against the same frame with them hidden (software renderer, 960 x 640), and
// a cold start of the game to its first drawn Main_Menu frame with the ad
// manager in the scene and no ad server listening, against the same start
// with the manager taken out of the scene.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ads/mob_ads_network.h"
#include "tests/support/child_process.h"
#include "adsdk/network_sdk.h"
#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/net/curl/curl_http.h"
#include "sprite2d/render/offscreen.h"
#include "tools/testserver/ad_routes.h"
#include "tools/testserver/server.h"

namespace {

namespace fs = std::filesystem;

struct MenuWithBanners {
  /// `menu`: the real Main_Menu; otherwise a scene holding only the manager, so the frame is the ads alone.
  explicit MenuWithBanners(bool menu) : routes(testserver::defaultCreativesDir()) {
    routes.registerOn(server.routes());
    server.start();
    eng::EngineConfig c;
    c.sceneDirs = eng::sceneDirs();
    c.http = eng::makeCurlHttpClient;
    engine = std::make_unique<eng::Engine>(c);
    app::registerAllTypes(engine->registry());
    adsdk::useNetworkSdk(*engine, {.baseUrl = server.url()});
    if (menu)
      engine->loadSceneNow("Main_Menu");
    else
      engine->loadSceneFromJson("AdsOnly", {{"objects", {{{"name", "AdsManager"}, {"components", {{{"type", "MobAdsNetwork"},
                                {"InterstitialIds", {"test-interstitial-1"}}}}}}}}}, "AdsOnly.json");
    ads::MobAdsNetwork* m = ads::MobAdsNetwork::instance(*engine);
    // Both banners wanted, whatever the scene says.
    m->ShowBanner();
    m->ShowCustomBanner();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(engine->find("TestAdBanner") && engine->find("TestAdRectangle")) && std::chrono::steady_clock::now() < until) {
      engine->step(1.0 / 60);
      if (m->initialized() && !m->bannerView) m->ShowBanner();
      if (m->initialized() && !m->customBannerView) m->ShowCustomBanner();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string error;
    frame = s2d::Offscreen::create(&error);
  }
  bool ready() const { return frame && engine->find("TestAdBanner") && engine->find("TestAdRectangle"); }
  void show(bool on) {
    ads::MobAdsNetwork* m = ads::MobAdsNetwork::instance(*engine);
    if (on) {
      m->ShowBanner();
      m->ShowCustomBanner();
    } else {
      m->HideBanner();
      m->HideCustomBanner();
    }
    engine->step(1.0 / 60);
  }
  testserver::TestServer server;
  testserver::AdRoutes routes;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<s2d::Offscreen> frame;
};

void drawMenu(benchmark::State& state, bool banners, bool menu = true) {
  MenuWithBanners bench(menu);
  if (!bench.ready()) {
    state.SkipWithError("the banners did not load from the test server");
    return;
  }
  bench.show(banners);
  bench.frame->draw(*bench.engine);  // uploads the creatives once
  for (auto _ : state) bench.frame->draw(*bench.engine);
}

void BM_DrawMainMenuWithBothBanners(benchmark::State& state) { drawMenu(state, true); }
BENCHMARK(BM_DrawMainMenuWithBothBanners)->Unit(benchmark::kMicrosecond);
void BM_DrawMainMenuBannersHidden(benchmark::State& state) { drawMenu(state, false); }
BENCHMARK(BM_DrawMainMenuBannersHidden)->Unit(benchmark::kMicrosecond);
// The same two frames with nothing but the ads: their own cost, free of the menu's noise.
void BM_DrawBothBannersAlone(benchmark::State& state) { drawMenu(state, true, false); }
BENCHMARK(BM_DrawBothBannersAlone)->Unit(benchmark::kMicrosecond);
void BM_DrawNoAdsAlone(benchmark::State& state) { drawMenu(state, false, false); }
BENCHMARK(BM_DrawNoAdsAlone)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------- cold start

// Both starts in turn, so the machine's load falls on them alike.
void BM_ColdStartMainMenuWithAdsServerDownAgainstWithoutManager(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  fs::path dir = fs::temp_directory_path() / ("dolphin-ads-cold-" + std::to_string(getpid()));
  fs::path withoutManager = dir / "assets";
  fs::create_directories(withoutManager / "scenes");
  {
    // Today's menu: the same scene without the manager's object.
    std::ifstream in(eng::assetDir() / "scenes" / "Main_Menu.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    auto& objects = scene["objects"];
    objects.erase(std::remove_if(objects.begin(), objects.end(), [](const nlohmann::json& o) { return o["name"] == "AdsManager"; }),
                  objects.end());
    std::ofstream(withoutManager / "scenes" / "Main_Menu.json") << scene.dump();
  }
  fs::path script = dir / "first_frame.txt";
  std::ofstream(script) << "frames 1\nscreenshot " << (dir / "first.png").string() << "\n";
  // Nothing listens on the port of a server that was started and stopped.
  testserver::TestServer gone;
  gone.start();
  std::string down = gone.url();
  gone.stop();
  std::vector<double> with, without;
  for (auto _ : state) {
    for (bool manager : {true, false}) {
      if (manager) unsetenv("DOLPHIN_ASSETS");
      else setenv("DOLPHIN_ASSETS", withoutManager.c_str(), 1);
      testing_support::TimedRun r = testing_support::timeChild(testing_support::gameBinary(), {"--headless", "--data", dir.string(), "--ads", down, "--script", script.string()});
      if (r.status != 0) {
        state.SkipWithError("the game did not run");
        break;
      }
      (manager ? with : without).push_back(r.seconds);
    }
    state.SetIterationTime(with.empty() ? 0 : with.back());
  }
  unsetenv("DOLPHIN_ASSETS");
  if (!with.empty() && with.size() == without.size()) {
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    double a = with[with.size() / 2], b = without[without.size() / 2];
    state.counters["with_manager_median_ms"] = a * 1000;
    state.counters["without_manager_median_ms"] = b * 1000;
    state.counters["ratio"] = a / b;
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ColdStartMainMenuWithAdsServerDownAgainstWithoutManager)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
