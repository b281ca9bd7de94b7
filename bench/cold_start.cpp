// Starting the game binary, measured as a player meets it: launch to the
// first drawn Main_Menu frame, paired in one run with a bare SDL2 program
// (bench_bare_sdl: a window, the software renderer, one frame) and reported
// as the ratio of their medians. On SDL's dummy drivers (the window front
// end), headless with a screenshot, on two cores, and under a virtual X
// server where one is installed; there also an idle menu's CPU share, memory
// and frame pacing. The gallery start (every atlas) stays for comparison.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/frontend.h"
#include "app/types.h"
#include "tests/support/child_process.h"
#include "engine/assets.h"
#include "engine/engine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using testing_support::gameBinary;
using Run = testing_support::TimedRun;
constexpr auto spawn = [](const fs::path& program, const std::vector<std::string>& args) {
  return testing_support::timeChild(program, args);
};

// <build>/bench/bench_cold_start → <build>/bench/bench_bare_sdl.
fs::path bareBinary() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path() / "bench_bare_sdl";
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("dolphin-start-" + std::to_string(getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

// A virtual X server of the benchmark's own, started on first use and
// stopped at exit; empty when none is installed.
struct VirtualX {
  pid_t pid = 0;
  std::string display;
  VirtualX() {
    if (!fs::exists("/usr/bin/Xvfb")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = testing_support::startChild("/usr/bin/Xvfb", {"-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                                      {.extraFd = fds[1], .errToNull = true});
    close(fds[1]);
    char buf[16] = {};
    ssize_t n = pid ? read(fds[0], buf, sizeof buf - 1) : 0;  // the server writes its number once it is ready
    close(fds[0]);
    if (n > 0) display = ":" + std::string(buf, static_cast<size_t>(n - (buf[n - 1] == '\n')));
  }
  ~VirtualX() {
    if (pid) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

VirtualX& virtualX() {
  static VirtualX x;
  return x;
}

void useDummyDrivers() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// X11 for the video, still no sound card.
bool useVirtualX(benchmark::State& state) {
  if (virtualX().display.empty()) {
    state.SkipWithError("no virtual X server (install xvfb)");
    return false;
  }
  unsetenv("SDL_VIDEODRIVER");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("DISPLAY", virtualX().display.c_str(), 1);
  return true;
}

// Alternating pairs of the game and the bare program, so both see the same
// machine; the ratio of their medians is the figure. Each is timed from launch
// to its first frame shown, when it says so (the window front end does), else
// to its end (headless: the screenshot written, then the end).
//
// `settle`: a pause before each launch. An X server is still busy with a
// client that has just gone for some tens of milliseconds, and the next
// client's connection waits for it: without the pause each start would pay
// for the one before it (measured: 20 ms on the start after the bare
// program's quick exit, none after 50 ms).
void pairs(benchmark::State& state, const std::vector<std::string>& gameArgs, int cores = 0,
           std::chrono::milliseconds settle = {}) {
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  if (cores > 0) {
    // The children inherit this thread's cores: a smaller machine.
    cpu_set_t few;
    CPU_ZERO(&few);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cores; ++c)
      if (CPU_ISSET(c, &all)) CPU_SET(c, &few), ++taken;
    sched_setaffinity(0, sizeof few, &few);
  }
  std::vector<double> game, bare, gameEnd;
  long peak = 0;
  spawn(gameBinary(), gameArgs);  // warm the file cache; not counted
  for (auto _ : state) {
    std::this_thread::sleep_for(settle);
    Run g = spawn(gameBinary(), gameArgs);
    std::this_thread::sleep_for(settle);
    Run b = spawn(bareBinary(), {});
    if (g.status != 0 || b.status != 0) {
      state.SkipWithError(g.status != 0 ? "the game did not run" : "bench_bare_sdl did not run");
      break;
    }
    const bool shown = g.shownSeconds > 0 && b.shownSeconds > 0;
    state.SetIterationTime(shown ? g.shownSeconds : g.seconds);
    game.push_back(shown ? g.shownSeconds : g.seconds);
    bare.push_back(shown ? b.shownSeconds : b.seconds);
    gameEnd.push_back(g.seconds);
    peak = std::max(peak, g.peakKb);
  }
  sched_setaffinity(0, sizeof all, &all);
  if (game.empty()) return;
  state.counters["game_ms"] = median(game) * 1000;
  state.counters["bare_ms"] = median(bare) * 1000;
  state.counters["game_end_ms"] = median(gameEnd) * 1000;  // to the process's end, teardown included
  state.counters["ratio"] = median(game) / median(bare);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
}

void BM_StartMainMenu(benchmark::State& state) {
  useDummyDrivers();
  TempDir dir;
  pairs(state, {"--frames", "1", "--data", dir.path.string()});
}
BENCHMARK(BM_StartMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_StartMainMenuTwoCores(benchmark::State& state) {
  useDummyDrivers();
  TempDir dir;
  pairs(state, {"--frames", "1", "--data", dir.path.string()}, 2);
  state.SetLabel("one art worker");
}
BENCHMARK(BM_StartMainMenuTwoCores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_StartMainMenuHeadlessScreenshot(benchmark::State& state) {
  useDummyDrivers();
  TempDir dir;
  fs::path script = dir.path / "first_frame.txt";
  std::ofstream(script) << "frames 1\nscreenshot " << (dir.path / "first.png").string() << "\n";
  pairs(state, {"--headless", "--data", dir.path.string(), "--script", script.string()});
}
BENCHMARK(BM_StartMainMenuHeadlessScreenshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_StartMainMenuWindowVirtualX(benchmark::State& state) {
  if (!useVirtualX(state)) return;
  TempDir dir;
  pairs(state, {"--frames", "1", "--data", dir.path.string()}, 0, std::chrono::milliseconds(100));
}
BENCHMARK(BM_StartMainMenuWindowVirtualX)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// Five seconds of the menu in a window: the share of one core the game
// takes (its own process; the X server's drawing is not counted) and its
// peak memory. Argument 0: the first start, with the privacy and consent
// panels up; 1: a returning player's menu.
void BM_IdleMenuWindowVirtualX(benchmark::State& state) {
  if (!useVirtualX(state)) return;
  TempDir dir;
  if (state.range(0) == 1)
    std::ofstream(dir.path / "prefs.json") << R"({"ConsentSet": 1, "PrivacyCheck": 1, "onetimepolicy": 1})";
  std::vector<double> share;
  long peak = 0;
  for (auto _ : state) {
    Run r = spawn(gameBinary(), {"--frames", "300", "--data", dir.path.string()});
    if (r.status != 0) {
      state.SkipWithError("the game did not run");
      break;
    }
    state.SetIterationTime(r.seconds);
    share.push_back(r.cpuSeconds / r.seconds);
    peak = std::max(peak, r.peakKb);
  }
  if (share.empty()) return;
  state.counters["core_share"] = median(share);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(BM_IdleMenuWindowVirtualX)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Every atlas of the game at once: the gallery, headless.
void gallery(benchmark::State& state, bool screenshot) {
  useDummyDrivers();
  TempDir dir;
  fs::path script = dir.path / "first_frame.txt";
  std::ofstream(script) << "frames 1\n" << (screenshot ? "screenshot " + (dir.path / "first.png").string() + "\n" : "");
  long peak = 0;
  std::vector<double> times;
  for (auto _ : state) {
    Run r = spawn(gameBinary(), {"--headless", "--scene", "Gallery", "--data", dir.path.string(), "--script",
                                 script.string()});
    if (r.status != 0) {
      state.SkipWithError(("the game did not run: " + gameBinary().string()).c_str());
      break;
    }
    state.SetIterationTime(r.seconds);
    times.push_back(r.seconds);
    peak = std::max(peak, r.peakKb);
  }
  if (times.empty()) return;
  state.counters["median_ms"] = median(times) * 1000;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
}

void BM_ColdStartGalleryScreenshot(benchmark::State& state) { gallery(state, true); }
BENCHMARK(BM_ColdStartGalleryScreenshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ColdStartGalleryNoDrawing(benchmark::State& state) { gallery(state, false); }
BENCHMARK(BM_ColdStartGalleryNoDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The idle menu in this process, timing each frame from present to present.
// Registered last: a spawned child's peak memory counts this process's size
// at the spawn, which this one raises.
void BM_IdleMenuFramePacingVirtualX(benchmark::State& state) {
  if (!useVirtualX(state)) return;
  TempDir dir;
  eng::EngineConfig config;
  config.dataDir = dir.path;
  config.sceneDirs = eng::sceneDirs();
  app::windowServices(config);
  eng::Engine engine(config);
  engine.log().setSink({});
  app::registerAllTypes(engine.registry());
  std::string error;
  auto fe = app::makeWindowFrontEnd(engine, &error);
  if (!fe) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine.loadSceneNow("Main_Menu");
  std::vector<double> gaps;
  Clock::time_point last{};
  for (auto _ : state) {
    fe->pumpEvents(engine);
    engine.step(fe->frameSeconds());
    fe->present(engine);
    Clock::time_point now = Clock::now();
    if (last != Clock::time_point{}) gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  fe.reset();
  if (gaps.size() < 10) return;
  gaps.erase(gaps.begin(), gaps.begin() + 5);  // the first frames load the art
  double total = 0;
  for (double g : gaps) total += g;
  state.counters["fps"] = 1000.0 * static_cast<double>(gaps.size()) / total;
  state.counters["p50_ms"] = median(gaps);
  state.counters["p95_ms"] = percentile(gaps, 0.95);
  state.counters["max_ms"] = *std::max_element(gaps.begin(), gaps.end());
}
BENCHMARK(BM_IdleMenuFramePacingVirtualX)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
