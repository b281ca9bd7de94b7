// One fixed physics step with one dynamic body among 60 static colliders
// (30 triggers on its way, 30 solid boxes beside it), contact delivery
// included. Target: at most 30 µs a step.
#include <benchmark/benchmark.h>

#include <string>

#include "app/types.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include <nlohmann/json.hpp>

namespace {

// Shared by every Counter in the scene, since the scene loader creates those and the benchmarks
// keep no pointer to them. Enters and exits add to the same total.
long g_contacts = 0;

class Counter : public eng::Behaviour {
 public:
  void onTriggerEnter(eng::GameObject&) override { ++g_contacts; }
  void onTriggerExit(eng::GameObject&) override { ++g_contacts; }
};

// The text stays valid JSON because the array is left open after the fish, each added object
// brings its own leading comma, and the return closes it. The fish has no gravity, so it stays at
// the height of the triggers, while the solid boxes at y -1.5 reach up only to -1.35, clear of its
// lower edge at -0.2.
std::string stage() {
  std::string s = R"({"objects": [{"name": "cam", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "fish", "position": [0, 0, 2.12], "scale": [1, 1, 0],
     "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider", "size": [0.6, 0.4, 1]}, {"type": "Counter"}]})";
  for (int i = 0; i < 30; ++i) {
    // Columns run from x = 0 to 29 * 0.4 = 11.6, which is why the benchmarks turn the fish round
    // at 0 and 11.5.
    std::string x = std::to_string(i * 0.4);
    s +=
        R"(, {"name": "ball_)" + std::to_string(i) + R"(", "position": [)" + x +
        R"(, 0, 1], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.15, 0.5, 1]}, {"type": "Counter"}]})";
    s += R"(, {"name": "edge_)" + std::to_string(i) + R"(", "position": [)" + x +
         R"(, -1.5, 1], "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 1]}]})";
  }
  return s + "]}";
}

struct Bench {
  eng::Engine engine;
  eng::GameObject* fish = nullptr;
  eng::PhysicsWorld* world = nullptr;
  Bench() {
    app::registerAllTypes(engine.registry());
    // Must come before the load, because the scene names this type.
    engine.registry().add<Counter>("Counter");
    engine.loadSceneFromJson("Bench", nlohmann::json::parse(stage()), "bench");
    fish = engine.find("fish");
    world = &engine.system<eng::PhysicsWorld>();
    world->fixedStep(eng::Time::kFixedDelta);  // builds the bodies
  }
};

// The dolphin dragged or tweened: its transform moves 0.3 a step (15 units/s), back and forth.
void BM_FixedStepMovedByCode(benchmark::State& state) {
  Bench b;
  // Cleared after the set-up step, so contacts from it, or from an earlier call of this function,
  // are not counted.
  g_contacts = 0;
  float x = 0, dx = 0.3f;
  for (auto _ : state) {
    x += dx;
    // From 0, the 39th step reaches 11.7 and flips the sign, and the next one is back at 11.4.
    if (x > 11.5f || x < 0) dx = -dx;
    b.fish->setPosition({x, 0, 2.12f});
    b.world->fixedStep(eng::Time::kFixedDelta);
  }
  state.counters["contacts/step"] = benchmark::Counter(static_cast<double>(g_contacts) / state.iterations());
}
BENCHMARK(BM_FixedStepMovedByCode);

// The dolphin swimming under its own velocity.
void BM_FixedStepByVelocity(benchmark::State& state) {
  Bench b;
  g_contacts = 0;
  auto* rb = b.fish->get<eng::Rigidbody>();
  float vx = 8;
  rb->setVelocity({vx, 0, 0});
  for (auto _ : state) {
    float x = b.fish->position().x;
    // The sign of the velocity is tested too, so a fish still outside the range after turning is
    // not turned again on the next step.
    if ((x > 11.5f && vx > 0) || (x < 0 && vx < 0)) {
      vx = -vx;
      rb->setVelocity({vx, 0, 0});
    }
    b.world->fixedStep(eng::Time::kFixedDelta);
  }
  state.counters["contacts/step"] = benchmark::Counter(static_cast<double>(g_contacts) / state.iterations());
}
BENCHMARK(BM_FixedStepByVelocity);

}  // namespace
