// Level_8 costs: one frame of every behaviour, physics and tweens (no
// drawing), the same frame in the real loop (a drawn frame between two, so
// the logic meets caches the drawing left cold), and loading the scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "sprite2d/render/offscreen.h"

namespace {

std::unique_ptr<eng::Engine> makeEngine() {
  eng::EngineConfig c;
  c.seed = 3;
  c.sceneDirs = eng::sceneDirs();
  auto e = std::make_unique<eng::Engine>(c);
  e->log().setSink({});
  app::registerAllTypes(e->registry());
  return e;
}

void BM_Level8Frame(benchmark::State& state) {
  auto e = makeEngine();
  e->loadSceneNow("Level_8");
  for (int i = 0; i < 120; ++i) e->step(1.0 / 60);  // past the first frames' starts
  for (auto _ : state) e->step(1.0 / 60);
}
BENCHMARK(BM_Level8Frame);

// Only the logic is timed; each frame is drawn, untimed, before the next.
void BM_Level8FrameBetweenDraws(benchmark::State& state) {
  auto e = makeEngine();
  std::string error;
  auto frame = s2d::Offscreen::create(&error);
  if (!frame) {
    state.SkipWithError(error.c_str());
    return;
  }
  e->loadSceneNow("Level_8");
  for (int i = 0; i < 120; ++i) {
    e->step(1.0 / 60);
    frame->draw(*e);
  }
  std::vector<double> times;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    e->step(1.0 / 60);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    frame->draw(*e);
  }
  std::sort(times.begin(), times.end());
  state.counters["median_us"] = times[times.size() / 2] * 1e6;
  state.counters["p95_us"] = times[times.size() * 95 / 100] * 1e6;
}
BENCHMARK(BM_Level8FrameBetweenDraws)->UseManualTime()->Iterations(2000);

void BM_LoadLevel8(benchmark::State& state) {
  auto e = makeEngine();
  for (auto _ : state) e->loadSceneNow("Level_8");
  state.SetLabel("scene file parse, objects, behaviours, bodies");
}
BENCHMARK(BM_LoadLevel8)->Unit(benchmark::kMillisecond);

}  // namespace
