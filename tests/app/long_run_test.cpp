// A game left open for an afternoon: twice the frames must cost about twice
// the time and no more memory. Runs of N and 2N frames alternate so a busy
// host slows both alike; the quicker of each pair counts.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/app/dolphin_process.h"
#include "tests/engine/temp_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long kFrames = 100'000;  // the sanitizers' cost per frame would make millions take minutes
#else
constexpr long kFrames = 1'000'000;  // growth showed from about here: 1 M frames took 2.5 s, 2 M 8.8 s
#endif

struct Cost {
  double cpu = 1e9;
  long rssKb = 0;
};

// The child's own peak resident set (VmHWM, kept by its address space since
// exec), as last seen; 0 once it is gone.
long peakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  return 0;
}

Cost measure(const std::string& scene, long frames) {
  testing_support::TempDir dir;
  pid_t pid = testing_support::startDolphin({"--headless", "--offline", "--seed", "7", "--scene", scene, "--frames",
                                             std::to_string(frames), "--data", (dir.path() / "data").string()},
                                            dir.path() / "out.txt", dir.path() / "err.txt");
  // Sampled while it runs: the reaped ru_maxrss would start at this test's own size.
  Cost c;
  int raw = 0;
  rusage usage{};
  while (wait4(pid, &raw, WNOHANG, &usage) == 0) {
    c.rssKb = std::max(c.rssKb, peakKb(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << scene << ": " << testing_support::readFile(dir.path() / "err.txt");
  c.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return c;
}

TEST(LongRun, FrameCostAndMemoryStayFlatInTheMenuAndALevel) {
  for (const char* scene : {"Main_Menu", "Level_1"}) {
    Cost once, twice;
    for (int round = 0; round < 2; ++round) {
      Cost a = measure(scene, kFrames), b = measure(scene, 2 * kFrames);
      once = {std::min(once.cpu, a.cpu), std::max(once.rssKb, a.rssKb)};
      twice = {std::min(twice.cpu, b.cpu), std::max(twice.rssKb, b.rssKb)};
    }
    EXPECT_LE(twice.cpu / once.cpu, 2.2) << scene << ": " << once.cpu << " s, then " << twice.cpu << " s";
    EXPECT_LE(twice.rssKb - once.rssKb, 1024) << scene << ": " << once.rssKb << " KB, then " << twice.rssKb << " KB";
  }
}

}  // namespace
