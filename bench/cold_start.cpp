// A cold start of the game binary, headless: it loads the gallery scene
// (every atlas of the game), or the main menu, runs one frame and writes its
// screenshot. Wall
// time and peak memory of the child process; the same start without the
// screenshot shows what the drawing adds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/game_process.h"

namespace {

namespace fs = std::filesystem;
using bench_support::gameBinary;
using bench_support::Run;
using bench_support::spawnGame;

/// `scene` empty: where the game opens, the main menu.
void coldStart(benchmark::State& state, bool screenshot, const std::string& scene = "Gallery") {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  fs::path dir = fs::temp_directory_path() / ("dolphin-cold-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path script = dir / "first_frame.txt";
  std::ofstream(script) << "frames 1\n" << (screenshot ? "screenshot " + (dir / "first.png").string() + "\n" : "");
  long peak = 0;
  std::vector<double> times;
  for (auto _ : state) {
    std::vector<std::string> args = {"--headless", "--data", dir.string(), "--script", script.string()};
    if (!scene.empty()) args.insert(args.end(), {"--scene", scene});
    Run r = spawnGame(args);
    if (r.status != 0) {
      state.SkipWithError(("the game did not run: " + gameBinary().string()).c_str());
      break;
    }
    state.SetIterationTime(r.seconds);
    times.push_back(r.seconds);
    peak = std::max(peak, r.peakKb);
  }
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
    state.counters["fastest_ms"] = times.front() * 1000;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
  }
  fs::remove_all(dir);
}

void BM_ColdStartGalleryScreenshot(benchmark::State& state) { coldStart(state, true); }
BENCHMARK(BM_ColdStartGalleryScreenshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ColdStartGalleryNoDrawing(benchmark::State& state) { coldStart(state, false); }
BENCHMARK(BM_ColdStartGalleryNoDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The first drawn frame of the main menu, as a player's launch shows it.
void BM_ColdStartMainMenuFirstFrame(benchmark::State& state) { coldStart(state, true, ""); }
BENCHMARK(BM_ColdStartMainMenuFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
