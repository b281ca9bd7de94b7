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
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/frontend.h"
#include "app/types.h"
#include "bench/stats.h"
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

using bench_support::median;
using bench_support::percentile;

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("dolphin-start-" + std::to_string(getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

// Whose start it is: a first start finds a data folder of its own that no
// run has written to yet; a returning player's has the panels answered.
enum class Player { First, Returning };

constexpr const char* kAnsweredPrefs = R"({"ConsentSet": 1, "PrivacyCheck": 1, "onetimepolicy": 1})";

// The data folder for the next run, inside `dir`.
fs::path dataFolder(const TempDir& dir, Player player, int run) {
  fs::path data = dir.path / ("data-" + std::to_string(run));
  fs::remove_all(data);
  fs::create_directories(data);
  if (player == Player::Returning) std::ofstream(data / "prefs.json") << kAnsweredPrefs;
  return data;
}

// The `count` least busy of this process's cores, by their idle time over a
// tenth of a second, so a smaller machine is not one that shares its cores
// with whatever else runs on 0 and 1.
cpu_set_t quietestCores(int count) {
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  auto idle = [] {
    std::vector<long long> out(CPU_SETSIZE, -1);
    std::ifstream stat("/proc/stat");
    std::string name;
    while (stat >> name) {
      long long v[8] = {};
      for (long long& x : v) stat >> x;
      stat.ignore(1 << 10, '\n');
      if (name.rfind("cpu", 0) == 0 && name.size() > 3) {
        int c = std::atoi(name.c_str() + 3);
        if (c >= 0 && c < CPU_SETSIZE) out[static_cast<size_t>(c)] = v[3] + v[4];  // idle + iowait
      }
    }
    return out;
  };
  std::vector<long long> before = idle();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<long long> after = idle();
  std::vector<std::pair<long long, int>> quiet;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all) && before[static_cast<size_t>(c)] >= 0)
      quiet.push_back({-(after[static_cast<size_t>(c)] - before[static_cast<size_t>(c)]), c});
  std::sort(quiet.begin(), quiet.end());
  cpu_set_t few;
  CPU_ZERO(&few);
  for (size_t i = 0; i < quiet.size() && i < static_cast<size_t>(count); ++i) CPU_SET(quiet[i].second, &few);
  return CPU_COUNT(&few) ? few : all;
}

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
    if (n > 0) {
      // Appended, not ":" + number: GCC 12 at -O3 warns of an overlapping copy in that operator+.
      std::string number(buf, static_cast<size_t>(n));
      if (number.back() == '\n') number.pop_back();
      display = ":";
      display += number;
    }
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
// machine; the median of the pairs' ratios is the figure (on this shared
// host a median of 21 pairs still swung by a tenth from run to run). Each is timed from
// launch to its first frame shown, when it says so (the window front end
// does), else to its end (headless: the screenshot written, then the end).
// `args` makes the game's arguments from the run's data folder.
//
// `settle`: a pause before each launch. An X server is still busy with a
// client that has just gone for some tens of milliseconds, and the next
// client's connection waits for it: without the pause each start would pay
// for the one before it (measured: 20 ms on the start after the bare
// program's quick exit, none after 50 ms).
using GameArgs = std::function<std::vector<std::string>(const fs::path& data)>;
void pairs(benchmark::State& state, Player player, const GameArgs& args, int cores = 0,
           std::chrono::milliseconds settle = {}) {
  TempDir dir;
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  if (cores > 0) {
    // The children inherit this thread's cores: a smaller machine.
    cpu_set_t few = quietestCores(cores);
    sched_setaffinity(0, sizeof few, &few);
  }
  std::vector<double> game, bare, ratio, gameEnd;
  long peak = 0;
  int run = 0;
  spawn(gameBinary(), args(dataFolder(dir, player, run++)));  // warm the file cache; not counted
  for (auto _ : state) {
    const std::vector<std::string> gameArgs = args(dataFolder(dir, player, run++));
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
    ratio.push_back(game.back() / bare.back());
    gameEnd.push_back(g.seconds);
    peak = std::max(peak, g.peakKb);
  }
  sched_setaffinity(0, sizeof all, &all);
  if (game.empty()) return;
  state.counters["game_ms"] = median(game) * 1000;
  state.counters["bare_ms"] = median(bare) * 1000;
  state.counters["game_end_ms"] = median(gameEnd) * 1000;  // to the process's end, teardown included
  state.counters["ratio"] = median(ratio);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
}

std::vector<std::string> oneFrame(const fs::path& data) { return {"--frames", "1", "--data", data.string()}; }

void BM_StartMainMenuReturning(benchmark::State& state) {
  useDummyDrivers();
  pairs(state, Player::Returning, oneFrame);
}
BENCHMARK(BM_StartMainMenuReturning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);

void BM_StartMainMenuFirstStart(benchmark::State& state) {
  useDummyDrivers();
  pairs(state, Player::First, oneFrame);
}
BENCHMARK(BM_StartMainMenuFirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);

void BM_StartMainMenuTwoCores(benchmark::State& state) {
  useDummyDrivers();
  pairs(state, Player::First, oneFrame, 2);
  state.SetLabel("one art worker, the two quietest cores");
}
BENCHMARK(BM_StartMainMenuTwoCores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

void BM_StartMainMenuHeadlessScreenshot(benchmark::State& state) {
  useDummyDrivers();
  TempDir dir;
  fs::path script = dir.path / "first_frame.txt";
  std::ofstream(script) << "frames 1\nscreenshot " << (dir.path / "first.png").string() << "\n";
  pairs(state, Player::First, [&](const fs::path& data) -> std::vector<std::string> {
    return {"--headless", "--data", data.string(), "--script", script.string()};
  });
}
BENCHMARK(BM_StartMainMenuHeadlessScreenshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

void BM_StartMainMenuWindowVirtualX(benchmark::State& state) {
  if (!useVirtualX(state)) return;
  pairs(state, Player::First, oneFrame, 0, std::chrono::milliseconds(100));
}
BENCHMARK(BM_StartMainMenuWindowVirtualX)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

// Five seconds of the menu in a window: the share of one core the game
// takes (its own process; the X server's drawing is not counted) and its
// peak memory. Argument 0: the first start, with the privacy and consent
// panels up; 1: a returning player's menu.
void BM_IdleMenuWindowVirtualX(benchmark::State& state) {
  if (!useVirtualX(state)) return;
  TempDir dir;
  const Player player = state.range(0) == 1 ? Player::Returning : Player::First;
  std::vector<double> share;
  long peak = 0;
  int run = 0;
  for (auto _ : state) {
    Run r = spawn(gameBinary(), {"--frames", "300", "--data", dataFolder(dir, player, run++).string()});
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
