// A game left open for an afternoon: twice the frames must cost about twice
// the time and no more memory. Runs of N and 2N frames alternate so a busy
// host slows both alike; the quickest and the smallest of each length count
// (memory that grows with the frames shows in every run, the allocator's
// own swing of about a megabyte under the sanitizers in one run or another).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/engine/temp_dir.h"
#include "tests/support/child_process.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long kFrames = 100'000;  // the sanitizers' cost per frame would make millions take minutes
// Memory is the native run's to judge: the sanitized game's peak swings by
// one to two and a half megabytes between runs of one length with no growth
// at all (Main_Menu 128.0 and 130.4 MB at 100,000 and 200,000 frames in one
// run, 128.5, 129.2 and 129.4 MB at 100,000, 200,000 and 400,000 in another),
// more than the margin natively holds the game to.
constexpr bool kJudgesMemory = false;
#else
constexpr long kFrames = 1'000'000;  // growth showed from about here: 1 M frames took 2.5 s, 2 M 8.8 s
constexpr bool kJudgesMemory = true;
#endif

struct Cost {
  double cpu = 1e9;
  long rssKb = 0;
};

Cost measure(const std::string& scene, long frames) {
  testing_support::TempDir dir;
  // Its peak memory sampled while it runs (the reaped ru_maxrss starts at this test's own size).
  testing_support::TimedRun r = testing_support::timeChild(
      testing_support::gameBinary(), {"--headless", "--offline", "--seed", "7", "--scene", scene, "--frames",
                                      std::to_string(frames), "--data", (dir.path() / "data").string()});
  EXPECT_EQ(r.status, 0) << scene;
  return {r.cpuSeconds, r.peakKb};
}

TEST(LongRun, FrameCostAndMemoryStayFlatInTheMenuAndALevel) {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer holds freed blocks back before reusing them and
  // keeps the call stack of every allocation, so its memory grows with the
  // frames on its own: without either, the games run here show their own.
  const char* asan = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string("quarantine_size_mb=0:malloc_context_size=0") + (asan && *asan ? std::string(":") + asan : "")).c_str(), 1);
#endif
  for (const char* scene : {"Main_Menu", "Level_1"}) {
    Cost once{1e9, 1L << 40}, twice{1e9, 1L << 40};
    // Three rounds: on a shared virtual machine one pair in two can catch a
    // burst of other work (2 M frames once cost 2.4 x the 1 M run, 2.1 x when run again).
    for (int round = 0; round < 3; ++round) {
      Cost a = measure(scene, kFrames), b = measure(scene, 2 * kFrames);
      once = {std::min(once.cpu, a.cpu), std::min(once.rssKb, a.rssKb)};
      twice = {std::min(twice.cpu, b.cpu), std::min(twice.rssKb, b.rssKb)};
    }
    EXPECT_LE(twice.cpu / once.cpu, 2.2) << scene << ": " << once.cpu << " s, then " << twice.cpu << " s";
    if (kJudgesMemory) {
      EXPECT_LE(twice.rssKb - once.rssKb, 1024) << scene << ": " << once.rssKb << " KB, then " << twice.rssKb << " KB";
    }
  }
}

}  // namespace
