// One preference write: the whole file written to a temporary, flushed to
// disk and renamed over prefs.json.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/log.h"
#include "engine/prefs.h"

namespace {

namespace fs = std::filesystem;

void BM_PrefsWrite(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("dolphin-bench-prefs-" + std::to_string(getpid()));
  eng::Log log;
  {
    eng::Prefs prefs(dir, log);
    // A finished game's worth of keys.
    for (int level = 1; level <= 8; ++level) {
      prefs.setInt("Level_" + std::to_string(level), 2);
      prefs.setInt("Level_" + std::to_string(level) + "_Stars", 3);
    }
    prefs.setInt("Music", 1);
    prefs.setInt("Sound", 1);
    int32_t value = 0;
    for (auto _ : state) prefs.setInt("Level_1_Stars", ++value % 4 + 10);  // always a new value
  }
  state.counters["log_lines"] = static_cast<double>(log.recent().size());
  fs::remove_all(dir);
}
BENCHMARK(BM_PrefsWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
