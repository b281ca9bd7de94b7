// The game's own window loop on SDL's dummy video driver: the software
// renderer drawing into the window's surface, each frame held to 60 Hz by
// sleeping, as on a player's machine without a GPU. Measured there because
// the sleep between frames leaves the caches cold, which back-to-back frames
// never see: Level_8's logic frame and what it allocates, and the main
// thread's CPU time from present to present beside a bare SDL2 loop that
// turns 30 alpha-blended, tinted sprites a frame.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/frontend.h"
#include "app/types.h"
#include "bench/stats.h"
#include "engine/assets.h"
#include "engine/engine.h"

// Allocations made on this thread, counted by the global operator new.
namespace {
thread_local long tAllocations = 0;
}
void* operator new(std::size_t n) {
  ++tAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  ++tAllocations;
  std::size_t align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// GCC takes free() here for a mismatch with the operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

using bench_support::median;
using bench_support::percentile;

struct Game {
  eng::Engine engine{config()};
  std::unique_ptr<app::FrontEnd> fe;
  std::string error;
  static eng::EngineConfig config() {
    eng::EngineConfig c;
    c.seed = 3;
    c.sceneDirs = eng::sceneDirs();
    return c;
  }
  explicit Game(const char* scene) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine.log().setSink({});
    app::registerAllTypes(engine.registry());
    fe = app::makeWindowFrontEnd(engine, &error);
    if (fe) engine.loadSceneNow(scene);
  }
  void frame() {
    fe->pumpEvents(engine);
    engine.step(fe->frameSeconds());
    fe->present(engine);
  }
};

// Only the logic (engine.step) is timed and its allocations counted; the
// frame is drawn, presented and held to 60 Hz around it as the game does.
void BM_Level8LogicInWindowLoop(benchmark::State& state) {
  Game g("Level_8");
  if (!g.fe) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  for (int i = 0; i < 120; ++i) g.frame();  // past the first frames' starts and loads
  std::vector<double> times, allocations;
  for (auto _ : state) {
    g.fe->pumpEvents(g.engine);
    const double dt = g.fe->frameSeconds();
    const long before = tAllocations;
    auto start = Clock::now();
    g.engine.step(dt);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    allocations.push_back(static_cast<double>(tAllocations - before));
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    g.fe->present(g.engine);
  }
  state.counters["median_us"] = median(times) * 1e6;
  state.counters["p95_us"] = percentile(times, 0.95) * 1e6;
  state.counters["allocs_median"] = median(allocations);
  state.counters["allocs_max"] = *std::max_element(allocations.begin(), allocations.end());
}
BENCHMARK(BM_Level8LogicInWindowLoop)->UseManualTime()->Iterations(900);

// The yardstick: a bare SDL2 loop in a window of its own on the same driver,
// clearing, turning 30 alpha-blended, tinted kSide x kSide sprites and presenting, held to
// 60 Hz the same way.
constexpr int kSide = 84;

struct Bare {
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  SDL_Texture* ball = nullptr;
  Clock::time_point next{};
  int frameNo = 0;
  Bare() {
    window = SDL_CreateWindow("bare", 0, 0, 960, 640, SDL_WINDOW_HIDDEN);
    sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!sdl || !s) return;
    // A soft-edged disc: blending matters at its rim, as on a ball.
    auto* px = static_cast<Uint32*>(s->pixels);
    const int r = kSide / 2;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const int dx = x - r, dy = y - r, d = dx * dx + dy * dy;
        const Uint32 a = d < (r - 4) * (r - 4) ? 255u : d < r * r ? 128u : 0u;
        px[y * kSide + x] = a << 24 | static_cast<Uint32>(x * 255 / kSide) << 16 | static_cast<Uint32>(y * 255 / kSide) << 8 | 0x80u;
      }
    ball = SDL_CreateTextureFromSurface(sdl, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(ball, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(ball, 220);
    SDL_SetTextureColorMod(ball, 255, 230, 200);
  }
  ~Bare() {
    if (ball) SDL_DestroyTexture(ball);
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
  }
  void frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(sdl, 40, 120, 200, 255);
    SDL_RenderClear(sdl);
    ++frameNo;
    for (int i = 0; i < 30; ++i) {
      SDL_Rect at{30 + (i % 10) * 92, 70 + (i / 10) * 180, kSide, kSide};
      SDL_RenderCopyEx(sdl, ball, nullptr, &at, (i * 37 + frameNo * 3) % 360 + 5, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(sdl);
    const auto period = std::chrono::microseconds(16667);
    Clock::time_point now = Clock::now();
    if (next == Clock::time_point{} || now > next + period) {
      next = now + period;
    } else {
      std::this_thread::sleep_until(next);
      next += period;
    }
  }
};

// Main-thread CPU from present to present, Level_8 against the bare loop, in
// alternating blocks of a second each; the figure is the median of the
// blocks' ratios of medians.
void BM_Level8DrawnFrameAgainstBare(benchmark::State& state) {
  Game g("Level_8");
  if (!g.fe) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  Bare bare;
  if (!bare.ball) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  for (int i = 0; i < 120; ++i) g.frame();
  for (int i = 0; i < 30; ++i) bare.frame();
  auto block = [](auto&& frame) {
    std::vector<double> cpu;
    for (int i = 0; i < 60; ++i) {
      const double start = threadCpuSeconds();
      frame();
      cpu.push_back(threadCpuSeconds() - start);
    }
    return median(cpu);
  };
  std::vector<double> game, base, ratio;
  for (auto _ : state) {
    game.push_back(block([&] { g.frame(); }));
    base.push_back(block([&] { bare.frame(); }));
    ratio.push_back(game.back() / base.back());
    state.SetIterationTime(game.back());
  }
  state.counters["game_ms"] = median(game) * 1e3;
  state.counters["bare_ms"] = median(base) * 1e3;
  state.counters["ratio"] = median(ratio);
}
BENCHMARK(BM_Level8DrawnFrameAgainstBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
