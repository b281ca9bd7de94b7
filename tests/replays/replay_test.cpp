// Every level completed by input alone: the replay scripts drag the wandering
// dolphin about the pool and tap the jump button, through the real `dolphin`
// binary, and the saved progress must show it, whatever the seed of the wander.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/engine/temp_dir.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;  ///< standard output, then standard error
};

/// Runs replays/SCRIPT.txt from a fresh install, in `scene` (empty: where the game opens).
Outcome play(const std::string& script, const std::filesystem::path& data, const std::string& scene, int seed = 1) {
  std::filesystem::remove_all(data);
  std::vector<std::string> args{"--headless", "--seed", std::to_string(seed)};
  if (!scene.empty()) args.insert(args.end(), {"--scene", scene});
  args.insert(args.end(), {"--data", data.string(), "--script", std::string(DOLPHIN_TEST_DIR) + "/replays/" + script + ".txt"});
  testing_support::TempDir io;
  testing_support::ProcessResult r = testing_support::runDolphin(args, io.path());
  return {r.status, r.out + r.err};
}

Outcome play(const std::string& level, const std::filesystem::path& data) { return play(level, data, level); }

std::filesystem::path dataDir(const std::string& tag) {
  return std::filesystem::temp_directory_path() / ("dolphin-replay-" + std::to_string(::getpid()) + "-" + tag);
}

class Replay : public ::testing::TestWithParam<int> {};

TEST_P(Replay, CompletesWithThreeStarsAndUnlocksTheNextForEverySeed) {
  int n = GetParam();
  std::string level = "Level_" + std::to_string(n);
  for (int seed = 1; seed <= 10; ++seed) {
    Outcome r = play(level, dataDir(level), level, seed);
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

// Main_Menu -> Selection -> Level_1 -> ... -> Level_8's closing screen -> home,
// from a fresh install by taps and drags alone; every key checked on the way.
TEST(WholeGame, FromLaunchToTheClosingScreenAndHome) {
  Outcome r = play("Whole_Game", dataDir("whole"), "");
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream in(r.out);
  std::vector<std::map<std::string, int>> printed(1);  // every `print prefs`
  std::vector<std::string> scenes;
  std::string level;  // the level played last
  bool inPrefs = false;
  std::string lastKey;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("pref ", 0) == 0) {
      std::istringstream p(line.substr(5));
      std::string key;
      int value;
      p >> key >> value;
      // Keys print sorted: one that does not sort after the last starts the next print.
      if (!inPrefs || key <= lastKey) printed.emplace_back();
      inPrefs = true;
      lastKey = key;
      printed.back()[key] = value;
      continue;
    }
    auto& shown = printed.back();
    inPrefs = false;
    if (line.rfind("scene ", 0) != 0) continue;
    std::string scene = line.substr(6);
    scenes.push_back(scene);
    bool entering = scene.rfind("Level_", 0) == 0 && scene != level;
    if (entering) {
      // Entering level n: it is open (revealed), the one after it still locked.
      level = scene;
      int n = std::stoi(scene.substr(6));
      EXPECT_EQ(shown["Level_1"], 2) << scene;
      EXPECT_EQ(shown[scene], 2) << scene;
      EXPECT_EQ(shown.count("Level_" + std::to_string(n + 1)), 0u) << scene;
      EXPECT_EQ(shown["PrivacyCheck"], 1) << scene;
      EXPECT_EQ(shown["onetimepolicy"], 1) << scene;
    } else if (!level.empty()) {
      // Done with the level: three stars saved before its "next" or "home".
      EXPECT_EQ(shown[level + "_Stars"], 3) << level;
    }
  }
  std::vector<std::string> expected;
  for (int n = 1; n <= 7; ++n) expected.insert(expected.end(), {"Level_" + std::to_string(n), "Selection"});
  expected.insert(expected.end(), {"Level_8", "Level_8", "Main_Menu"});
  EXPECT_EQ(scenes, expected);
  // First launch: the menu's first-start step has run, the notice and the
  // consent wait; answered, they stay answered.
  ASSERT_GE(printed.size(), 3u);
  EXPECT_EQ(printed[1], (std::map<std::string, int>{{"ConsentSet", 0}, {"PrivacyCheck", 1}, {"onetimepolicy", 0}}));
  EXPECT_EQ(printed[2], (std::map<std::string, int>{{"ConsentSet", 1}, {"PrivacyCheck", 1}, {"onetimepolicy", 1}}));
  auto& shown = printed.back();
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(shown["Level_" + std::to_string(n)], 2) << n;
  EXPECT_EQ(shown.count("Level_9"), 0u);
  EXPECT_EQ(shown["ConsentSet"], 0);  // the menu resets it at every start
  std::filesystem::remove_all(dataDir("whole"));
}

}  // namespace
