// One frame of the runtime with 200 objects, each carrying two behaviours
// whose frame step does nothing: the engine's own cost per frame.
#include <benchmark/benchmark.h>

#include "app/types.h"
#include "engine/engine.h"
#include <nlohmann/json.hpp>

namespace {

class Idle : public eng::Behaviour {
 public:
  void update() override {}
};

void BM_Frame200Objects(benchmark::State& state) {
  eng::Engine engine;
  app::registerAllTypes(engine.registry());
  engine.registry().add<Idle>("Idle");
  auto objects = nlohmann::json::array();
  for (int i = 0; i < 200; ++i)
    objects.push_back({{"name", "Object_" + std::to_string(i)},
                       {"components", nlohmann::json::array({{{"type", "Idle"}}, {{"type", "Idle"}}})}});
  engine.loadSceneFromJson("Bench", {{"objects", objects}}, "bench");
  engine.step(1.0 / 60);  // the starts
  for (auto _ : state) engine.step(1.0 / 60);
  state.counters["behaviours"] = static_cast<double>(engine.behavioursOf<Idle>().size());
}
BENCHMARK(BM_Frame200Objects);

}  // namespace
