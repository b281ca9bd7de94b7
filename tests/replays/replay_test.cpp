// Every level completed by input alone: the replay scripts drag the wandering
// dolphin about the pool and tap the jump button, through the real `dolphin`
// binary, and the saved progress must show it, whatever the seed of the wander.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

Outcome play(const std::string& level, const std::filesystem::path& data, int seed = 1) {
  std::filesystem::remove_all(data);
  std::string cmd = std::string(DOLPHIN_BINARY) + " --headless --seed " + std::to_string(seed) + " --scene " + level +
                    " --data " + data.string() +
                    " --script " + DOLPHIN_TEST_DIR + "/replays/" + level + ".txt 2>&1";
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::filesystem::path dataDir(const std::string& tag) {
  return std::filesystem::temp_directory_path() / ("dolphin-replay-" + std::to_string(::getpid()) + "-" + tag);
}

class Replay : public ::testing::TestWithParam<int> {};

TEST_P(Replay, CompletesWithThreeStarsAndUnlocksTheNextForEverySeed) {
  int n = GetParam();
  std::string level = "Level_" + std::to_string(n);
  for (int seed = 1; seed <= 10; ++seed) {
    Outcome r = play(level, dataDir(level), seed);
    ASSERT_EQ(r.status, 0) << "seed " << seed << "\n" << r.out;
    EXPECT_NE(r.out.find("pref " + level + "_Stars 3\n"), std::string::npos) << "seed " << seed << "\n" << r.out;
    if (n < 8) {
      EXPECT_NE(r.out.find("scene Selection\n"), std::string::npos) << "seed " << seed;
      EXPECT_NE(r.out.find("pref Level_" + std::to_string(n + 1) + " 1\n"), std::string::npos) << "seed " << seed;
    } else {
      // The last level ends on its closing screen; "home" leads back to the menu.
      EXPECT_NE(r.out.find("scene Main_Menu\n"), std::string::npos) << "seed " << seed;
      EXPECT_EQ(r.out.find("pref Level_9"), std::string::npos);
    }
  }
  std::filesystem::remove_all(dataDir(level));
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, Replay, ::testing::Range(1, 9));

TEST(ReplayDeterminism, SameScriptSameRun) {
  Outcome a = play("Level_3", dataDir("det-a"));
  Outcome b = play("Level_3", dataDir("det-b"));
  ASSERT_EQ(a.status, 0);
  EXPECT_EQ(a.out, b.out);
  std::filesystem::remove_all(dataDir("det-a"));
  std::filesystem::remove_all(dataDir("det-b"));
}

}  // namespace
