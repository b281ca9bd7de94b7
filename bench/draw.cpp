// Drawing one frame headless with the software renderer at 960 x 640, the
// way screenshots are drawn: a level-sized frame, the gallery frame, the
// real Level_8 scene, and the first gallery frame of a run (atlases decoded
// and uploaded, the font found).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "sprite2d/render/offscreen.h"
#include <nlohmann/json.hpp>

namespace {

nlohmann::json sprite(const std::string& name, const char* collection, const char* frame, float x, float y, float z,
                      float turn = 0) {
  return {{"name", name},
          {"position", {x, y, z}},
          {"rotation", turn},
          {"components", nlohmann::json::array({{{"type", "Sprite"}, {"collection", collection}, {"frame", frame}}})}};
}

// A level as the player sees it: the pool's background and water, about 20
// sprites of which 10 are turned, the timer and two particle systems.
nlohmann::json levelSized() {
  auto o = nlohmann::json::array();
  o.push_back({{"name", "StageCamera"},
               {"position", {0, 0, -3.11}},
               {"components", nlohmann::json::array({{{"type", "Camera"}}})}});
  o.push_back(sprite("sky", "pool", "sky", 0, 1.7f, 30));
  o.push_back(sprite("water", "pool", "water_back", 0, -1.7f, 29));
  o.push_back(sprite("floor", "pool", "pool_floor", 0, -2.95f, 25));
  o.push_back(sprite("surface", "pool", "water_surface", 0, 0, -2.61f));
  o.push_back(sprite("sun", "pool", "sun", 3.2f, 2.35f, 28));
  o.push_back(sprite("cloud", "pool", "cloud_1", -2.5f, 2.4f, 27));
  o.push_back(sprite("rock", "pool", "rock_1", 1, -2.75f, 24));
  o.push_back(sprite("seaweed", "pool", "seaweed_1", -3.2f, -2.3f, 24));
  o.push_back(sprite("wall", "pool", "pool_wall", -4.75f, 0, 23));
  const char* balls[] = {"ball_red", "ball_yellow", "ball_green", "ball_blue", "ball_purple", "ball_orange"};
  for (int i = 0; i < 6; ++i)
    o.push_back(sprite("ball_" + std::to_string(i), "props", balls[i], -3.6f + 1.4f * static_cast<float>(i),
                       i % 2 ? 0.3f : -2.0f, -1.31f, 12.0f + 9.0f * static_cast<float>(i)));
  o.push_back(sprite("hoop_front", "props", "hoop_front", 1.8f, 1, -2.21f, 8));
  o.push_back(sprite("hoop_back", "props", "hoop_back", 1.8f, 1, -1.01f, 8));
  o.push_back(sprite("jumper", "props", "jumper_1", 2.8f, -2.6f, -1.21f, -6));
  o.push_back(sprite("fish", "dolphin", "dolphin", -1.5f, -2.2f, -1.61f, 25));
  o.push_back(sprite("stop", "props", "bumper_stop", 2.3f, -2.5f, -1.21f));
  o.push_back(sprite("back", "ui", "btn_back", -4.25f, 2.72f, -3));
  o.push_back(sprite("left", "ui", "btn_left", -4.05f, -2.45f, -3));
  o.push_back(sprite("right", "ui", "btn_right", -2.75f, -2.45f, -3));
  o.push_back(sprite("jump", "ui", "btn_jump", 2.7f, -2.45f, -3));
  o.push_back(sprite("timer_panel", "ui", "timer_panel", 0, 2.78f, -2.9f));
  o.push_back({{"name", "timerr"},
               {"position", {0.15, 2.76, -2.95}},
               {"components", nlohmann::json::array({{{"type", "TextMesh"},
                                                      {"text", "01:23"},
                                                      {"size", 0.42},
                                                      {"color", {1, 1, 1, 1}},
                                                      {"outline", {0.1, 0.3, 0.6, 1}}}})}});
  o.push_back({{"name", "bub"},
               {"position", {-2.1, -2.2, -1.6}},
               {"components",
                nlohmann::json::array({{{"type", "ParticleSystem"}, {"preset", "bubbles"}, {"playOnAwake", true}}})}});
  o.push_back(
      {{"name", "rain"},
       {"position", {0.5, 0.2, -2}},
       {"components", nlohmann::json::array(
                          {{{"type", "ParticleSystem"}, {"preset", "rain"}, {"playOnAwake", true}, {"loop", true}}})}});
  return {{"objects", o}};
}

struct Bench {
  Bench() { app::registerAllTypes(engine.registry()); }
  eng::Engine engine{config()};
  std::unique_ptr<s2d::Offscreen> frame;
  static eng::EngineConfig config() {
    eng::EngineConfig c;
    c.seed = 1;
    c.sceneDirs = eng::sceneDirs();
    return c;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(1.0 / 60);
  }
  bool open(benchmark::State& state) {
    std::string error;
    frame = s2d::Offscreen::create(&error);
    if (!frame) state.SkipWithError(error.c_str());
    return frame != nullptr;
  }
  void run(benchmark::State& state) {
    frame->draw(engine);  // atlases and text in
    for (auto _ : state) frame->draw(engine);
    auto counts = frame->renderer().lastCounts();
    state.counters["drawn"] = counts.drawn;
    state.counters["turned"] = counts.turned;
    state.counters["culled"] = counts.culled;
  }
};

void BM_DrawLevelSizedFrame(benchmark::State& state) {
  Bench b;
  b.engine.loadSceneFromJson("Level_sized", levelSized(), "bench");
  b.frames(60);  // particles in the air
  if (b.open(state)) b.run(state);
}
BENCHMARK(BM_DrawLevelSizedFrame)->Unit(benchmark::kMillisecond);

void BM_DrawLevel8(benchmark::State& state) {
  Bench b;
  try {
    b.engine.loadSceneNow("Level_8");
  } catch (const eng::SceneError& e) {
    state.SkipWithError(e.what());
    return;
  }
  b.frames(90);
  if (b.open(state)) b.run(state);
}
BENCHMARK(BM_DrawLevel8)->Unit(benchmark::kMillisecond);

void BM_DrawGalleryFrame(benchmark::State& state) {
  Bench b;
  b.engine.loadSceneNow("Gallery");
  b.frames(30);
  if (b.open(state)) b.run(state);
}
BENCHMARK(BM_DrawGalleryFrame)->Unit(benchmark::kMillisecond);

// A new frame each time: every atlas decoded and uploaded again, the font looked up.
void BM_FirstGalleryFrame(benchmark::State& state) {
  Bench b;
  b.engine.loadSceneNow("Gallery");
  b.frames(1);
  for (auto _ : state) {
    if (!b.open(state)) return;
    b.frame->draw(b.engine);
    state.PauseTiming();
    b.frame.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstGalleryFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The main menu on a first start: both parents' panels up over the menu,
// whose title keeps pulsing under them. Each frame runs the game one step
// (not timed) so the pulse moves as it does in a window.
void BM_DrawMainMenuFirstStart(benchmark::State& state) {
  Bench b;
  b.engine.loadSceneNow("Main_Menu");
  b.frames(120);  // the intro has settled into the pulse
  if (!b.open(state)) return;
  b.frame->draw(b.engine);
  for (auto _ : state) {
    state.PauseTiming();
    b.engine.step(1.0 / 60);
    state.ResumeTiming();
    b.frame->draw(b.engine);
  }
  state.counters["copies_made"] = b.frame->renderer().copiesMade();
}
BENCHMARK(BM_DrawMainMenuFirstStart)->Unit(benchmark::kMillisecond)->Iterations(600);

// How many drawn things a 16.7 ms frame holds: a level's backdrop and
// `count` more of them, each frame's logic and drawing timed (median of 15
// frames) at a few counts, and the count at which a line through those
// times crosses 16.7 ms.
using Extra = nlohmann::json (*)(int i);

nlohmann::json ball(int i) {
  const char* balls[] = {"ball_red", "ball_yellow", "ball_green", "ball_blue", "ball_purple", "ball_orange"};
  // Spread over the view, most of them turned, some see-through.
  auto s = sprite("extra_" + std::to_string(i), "props", balls[i % 6], -4.5f + static_cast<float>((i * 37) % 90) * 0.1f,
                  -3.0f + static_cast<float>((i * 53) % 60) * 0.1f, -1.0f - static_cast<float>(i % 7) * 0.01f,
                  i % 4 == 0 ? 0.0f : static_cast<float>((i * 29) % 360));
  if (i % 3 == 0) s["components"][0]["color"] = {1, 1, 1, 0.8};
  return s;
}

nlohmann::json particleSystem(int i) {
  return {{"name", "ps_" + std::to_string(i)},
          {"position", {-4.5f + static_cast<float>((i * 37) % 90) * 0.1f, -3.0f + static_cast<float>((i * 53) % 50) * 0.1f, -2}},
          {"components", nlohmann::json::array(
                             {{{"type", "ParticleSystem"}, {"preset", "bubbles"}, {"playOnAwake", true}, {"loop", true}}})}};
}

void atFrameBudget(benchmark::State& state, Extra extra, std::vector<int> counts, int settle) {
  std::vector<double> ms;
  double quads = 0;
  for (auto _ : state) {
    ms.clear();
    for (int count : counts) {
      Bench b;
      nlohmann::json scene = levelSized();
      for (int i = 0; i < count; ++i) scene["objects"].push_back(extra(i));
      b.engine.loadSceneFromJson("At_budget", scene, "bench");
      b.frames(settle);
      if (!b.open(state)) return;
      b.frame->draw(b.engine);
      std::vector<double> t;
      for (int f = 0; f < 15; ++f) {
        auto start = std::chrono::steady_clock::now();
        b.engine.step(1.0 / 60);
        b.frame->draw(b.engine);
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      std::sort(t.begin(), t.end());
      ms.push_back(t[t.size() / 2]);
      quads = b.frame->renderer().lastCounts().drawn;
    }
  }
  // Least squares through (count, ms).
  double n = static_cast<double>(counts.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    double x = counts[i], y = ms[i];
    sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), base = (sy - slope * sx) / n;
  state.counters["us_each"] = slope * 1e3;
  state.counters["base_ms"] = base;
  state.counters["breaks_at"] = (1000.0 / 60 - base) / slope;
  state.counters["drawn_at_most"] = quads;  // quads drawn at the largest count
}

void BM_SpritesAtFrameBudget(benchmark::State& state) { atFrameBudget(state, ball, {250, 500, 1000, 1500}, 2); }
BENCHMARK(BM_SpritesAtFrameBudget)->Unit(benchmark::kMillisecond)->Iterations(1);

// Bubbles, looping: about 15 in the air per system once they run.
void BM_ParticleSystemsAtFrameBudget(benchmark::State& state) {
  atFrameBudget(state, particleSystem, {250, 500, 1000}, 150);
}
BENCHMARK(BM_ParticleSystemsAtFrameBudget)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
