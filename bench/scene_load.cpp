// Loading a 200-object scene file: reading, parsing, checking, building the
// objects and waking them, and unloading the scene it replaces; and the
// engine's share of that alone, from JSON already parsed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/types.h"
#include "engine/engine.h"
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

class Idle : public eng::Behaviour {
 public:
  float speed = 0;
  eng::ObjectRef target;
  void update() override {}
};

// 180 top-level objects, the first 20 with one child each, make 200. They carry 180 * 2 + 20 = 380
// Idle components, and every third top-level object is tagged Ball.
nlohmann::json sceneOf200() {
  auto objects = nlohmann::json::array();
  for (int i = 0; i < 180; ++i) {
    // Each first Idle refers to Object_0 by name, so the load has 180 references to fill in,
    // Object_0's own to itself among them.
    nlohmann::json o = {{"name", "Object_" + std::to_string(i)},
                        {"tag", i % 3 ? "Untagged" : "Ball"},
                        {"position", {i * 0.1, -1.5, 0}},
                        {"rotation", i % 360},
                        {"scale", {1, 1, 1}},
                        {"components", nlohmann::json::array({{{"type", "Idle"}, {"speed", 1.5}, {"target", "Object_0"}},
                                                              {{"type", "Idle"}, {"speed", 2}}})}};
    if (i < 20) o["children"] = {{{"name", "Child_" + std::to_string(i)}, {"position", {0, 1, 0}},
                                  {"components", nlohmann::json::array({{{"type", "Idle"}}})}}};
    objects.push_back(o);
  }
  return {{"objects", objects}};
}

void BM_LoadScene200Objects(benchmark::State& state) {
  // The process id keeps runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("dolphin-bench-scene-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the engine reads it.
  std::ofstream(dir / "Bench_200.json") << sceneOf200().dump(2);

  eng::EngineConfig config;
  config.sceneDirs = {dir};
  eng::Engine engine(config);
  app::registerAllTypes(engine.registry());
  // The setting names have to match the keys written by sceneOf200.
  engine.registry().add<Idle>("Idle").setting("speed", &Idle::speed).setting("target", &Idle::target);
  // An untimed first load, so that every timed one also unloads a scene of the same size.
  engine.loadSceneNow("Bench_200");
  for (auto _ : state) engine.loadSceneNow("Bench_200");
  state.counters["objects"] = static_cast<double>(engine.objects().size());
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadScene200Objects)->Unit(benchmark::kMicrosecond);

// The same without reading and parsing the file: the engine's own share.
void BM_BuildScene200ObjectsFromParsedJson(benchmark::State& state) {
  eng::Engine engine;
  app::registerAllTypes(engine.registry());
  engine.registry().add<Idle>("Idle").setting("speed", &Idle::speed).setting("target", &Idle::target);
  // Built once outside the loop, so making the document is not timed. No scene is loaded
  // beforehand here, so the first pass has none to replace.
  nlohmann::json doc = sceneOf200();
  for (auto _ : state) engine.loadSceneFromJson("Bench_200", doc, "Bench_200.json");
}
BENCHMARK(BM_BuildScene200ObjectsFromParsedJson)->Unit(benchmark::kMicrosecond);

}  // namespace
