// Level_8 costs: one frame of every behaviour, physics and tweens (no
// drawing), and loading the scene.
#include <benchmark/benchmark.h>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"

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

void BM_LoadLevel8(benchmark::State& state) {
  auto e = makeEngine();
  for (auto _ : state) e->loadSceneNow("Level_8");
  state.SetLabel("scene file parse, objects, behaviours, bodies");
}
BENCHMARK(BM_LoadLevel8)->Unit(benchmark::kMillisecond);

}  // namespace
