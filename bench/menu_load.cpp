// Loading the menu scenes from their files: reading, parsing, checking,
// building and waking every object, and unloading the scene before; then the
// same with the scene's first frame (every start, the intro's first tweens).
#include <benchmark/benchmark.h>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"

namespace {

std::unique_ptr<eng::Engine> menuEngine() {
  eng::EngineConfig config;
  config.sceneDirs = eng::sceneDirs();
  auto engine = std::make_unique<eng::Engine>(config);
  app::registerAllTypes(engine->registry());
  int count = 0;
  const char* const* scenes = app::buildScenes(&count);
  engine->setBuildList(std::vector<std::string>(scenes, scenes + count));
  return engine;
}

void loadMenu(benchmark::State& state, const char* scene, bool firstFrame) {
  auto engine = menuEngine();
  engine->loadSceneNow(scene);
  for (auto _ : state) {
    engine->loadSceneNow(scene);
    if (firstFrame) engine->step(1.0 / 60);
  }
  state.counters["objects"] = static_cast<double>(engine->objects().size());
}

void BM_LoadSelection(benchmark::State& state) { loadMenu(state, "Selection", false); }
void BM_LoadMainMenu(benchmark::State& state) { loadMenu(state, "Main_Menu", false); }
void BM_LoadSelectionAndFirstFrame(benchmark::State& state) { loadMenu(state, "Selection", true); }
void BM_LoadMainMenuAndFirstFrame(benchmark::State& state) { loadMenu(state, "Main_Menu", true); }
BENCHMARK(BM_LoadSelection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMainMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSelectionAndFirstFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMainMenuAndFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
