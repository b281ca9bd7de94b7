// The tween system's two hot paths: one frame of many running tweens, and
// a request dropped because it repeats the running one (the level camera
// repeats its pan every frame).
#include "tween/tween.h"

#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

using tween::Ease;
using tween::Loop;

void BM_AdvanceTenThousandTweens(benchmark::State& state) {
  eng::Engine e;
  tween::Tweens& tw = tween::tweens(e);
  for (int i = 0; i < 10000; ++i) {
    eng::GameObject& o = e.createObject("o");
    float f = static_cast<float>(i % 100);
    // A mix of kinds and curves, ping-pong so none ever ends.
    switch (i % 3) {
      case 0:
        tw.moveTo(o, {.x = f, .y = 2}, {.time = 1.5f, .ease = Ease::EaseOutSine, .loop = Loop::PingPong});
        break;
      case 1:
        tw.scaleTo(o, {.x = 0.9f, .y = 1.1f}, {.time = 0.7f, .ease = Ease::EaseOutElastic, .loop = Loop::PingPong});
        break;
      default:
        tw.rotateTo(o, {.z = -10 - f}, {.speed = 45, .ease = Ease::Linear, .loop = Loop::PingPong});
        break;
    }
  }
  tw.lateStep(1.0f / 60);  // every tween has taken its start value
  for (auto _ : state) tw.lateStep(1.0f / 60);
  state.counters["tweens"] = static_cast<double>(tw.running());
}
BENCHMARK(BM_AdvanceTenThousandTweens)->Unit(benchmark::kMicrosecond);

void BM_DroppedDuplicateRequest(benchmark::State& state) {
  eng::Engine e;
  tween::Tweens& tw = tween::tweens(e);
  // Other objects' tweens, so the lookup is not into an empty table.
  for (int i = 0; i < 1000; ++i) tw.moveTo(e.createObject("o"), {.x = 1}, {.time = 100});
  eng::GameObject& camera = e.createObject("StageCamera");
  eng::GameObject& main = e.createObject("Main");
  const tween::Axes pan{.x = 5.03f};
  const tween::Options options{
      .speed = 3, .ease = Ease::EaseOutQuad, .callbackTarget = &main, .callback = "camera_done"};
  tw.moveTo(camera, pan, options);
  for (auto _ : state) {
    tw.moveTo(camera, pan, options);
    benchmark::ClobberMemory();
  }
  if (tw.running() != 1001) state.SkipWithError("the repeated request was not dropped");
}
BENCHMARK(BM_DroppedDuplicateRequest);

}  // namespace
