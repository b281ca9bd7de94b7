// Saved progress through the real game: killed at random moments while it
// finishes levels, and two copies playing on one data folder. Afterwards
// prefs.json always loads and holds the old or the new values, never less.
// DOLPHIN_SAVE_ROUNDS sets how many rounds each test plays (a short run by default).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/prefs.h"
#include "tests/support/child_process.h"
#include "tests/engine/temp_dir.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using Values = std::map<std::string, int32_t, std::less<>>;

int rounds(int fallback) {
  const char* env = std::getenv("DOLPHIN_SAVE_ROUNDS");
  return env && *env ? std::atoi(env) : fallback;
}

std::vector<std::string> levelRun(int level, const fs::path& data) {
  std::string name = "Level_" + std::to_string(level);
  return {"--headless", "--seed", "1", "--scene", name, "--data", data.string(), "--script",
          std::string(DOLPHIN_TEST_DIR) + "/replays/" + name + ".txt"};
}

/// The store as the game would load it; fails the test when loading says anything.
Values load(const fs::path& data) {
  eng::Log log;
  eng::Prefs prefs(data, log);
  EXPECT_TRUE(log.recent().empty()) << log.recent().front();
  return prefs.all();
}

void save(const fs::path& data, const Values& values) {
  fs::remove_all(data);
  eng::Log log;
  eng::Prefs prefs(data, log);
  for (auto& [k, v] : values) prefs.setInt(k, v);
}

/// Every key of `before` is still there, and every key holds its value from
/// `before` or from one of the finished runs: the old or the new, never less.
std::string notOldOrNew(const Values& before, const std::vector<Values>& finished, const Values& now) {
  for (auto& [k, v] : before)
    if (!now.count(k)) return "lost " + k;
  for (auto& [k, v] : now) {
    bool known = before.count(k) && before.at(k) == v;
    for (auto& f : finished) known = known || (f.count(k) && f.at(k) == v);
    if (!known) return k + " holds " + std::to_string(v);
  }
  return "";
}

/// What a whole level run adds to an empty store, by level.
std::map<int, Values> finishedLevels(const fs::path& scratch, std::map<int, double>* seconds) {
  std::map<int, Values> out;
  for (int level = 1; level <= 8; ++level) {
    fs::remove_all(scratch);
    auto start = std::chrono::steady_clock::now();
    ProcessResult r = runDolphin(levelRun(level, scratch), scratch.parent_path());
    (*seconds)[level] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.err;
    out[level] = load(scratch);
    EXPECT_EQ(out[level]["Level_" + std::to_string(level) + "_Stars"], 3) << "level " << level;
  }
  return out;
}

Values merged(Values base, const Values& more) {
  for (auto& [k, v] : more) base[k] = v;
  return base;
}

/// The old state of a round: what the store held, minus what this level's run will write.
Values withoutLevel(Values state, const Values& finished) {
  for (auto& [k, v] : finished) state.erase(k);
  return state;
}

class Saves : public ::testing::Test {
 protected:
  void SetUp() override { finished = finishedLevels(dir.path() / "scratch", &seconds); }
  TempDir dir;
  fs::path data = dir.path() / "data";
  std::map<int, double> seconds;  ///< how long each level's run takes, unkilled
  std::map<int, Values> finished;
};

TEST_F(Saves, SurviveSigkillAtRandomMomentsWhileLevelsAreFinished) {
  std::mt19937 rng(16);
  Values state;
  int n = rounds(40), untouched = 0, complete = 0, partial = 0, midWrite = 0;
  for (int round = 0; round < n; ++round) {
    int level = std::uniform_int_distribution<int>(1, 8)(rng);
    Values before = withoutLevel(state, finished[level]);
    save(data, before);
    pid_t game = startDolphin(levelRun(level, data), dir.path() / "out.txt", dir.path() / "err.txt");
    auto at = std::chrono::duration<double>(std::uniform_real_distribution<double>(0, 1.1 * seconds[level])(rng));
    std::this_thread::sleep_for(at);
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);

    for (auto& e : fs::directory_iterator(data))
      if (e.path().filename() != "prefs.json") {
        ASSERT_TRUE(e.path().filename().string().starts_with("prefs.json.tmp-")) << e.path();
        fs::remove(e.path());  // a write cut short: its own file, never the store
        ++midWrite;
      }
    Values now = load(data);
    Values after = merged(before, finished[level]);
    ASSERT_EQ(notOldOrNew(before, {after}, now), "") << "round " << round << ", level " << level;
    if (now == before) ++untouched;
    else if (now == after) ++complete;
    else ++partial;
    state = now;
  }
  std::cout << n << " kills: " << untouched << " before the first save, " << partial << " between saves, " << complete
            << " after the last; " << midWrite << " inside a write\n";
  EXPECT_GT(untouched + partial, 0);
  EXPECT_GT(complete + partial, 0);
}

TEST_F(Saves, TwoCopiesOnOneFolderLeaveALoadableStoreThatKeepsTheOldValues) {
  std::mt19937 rng(17);
  int n = rounds(12), reads = 0;
  for (int round = 0; round < n; ++round) {
    int a = std::uniform_int_distribution<int>(1, 8)(rng), b = std::uniform_int_distribution<int>(1, 8)(rng);
    // Some progress that neither copy writes again.
    Values before = withoutLevel(withoutLevel(merged(finished[(a + 3) % 8 + 1], {{"Level_1", 2}}), finished[a]), finished[b]);
    save(data, before);
    pid_t first = startDolphin(levelRun(a, data), dir.path() / "a.txt", dir.path() / "a-err.txt");
    pid_t second = startDolphin(levelRun(b, data), dir.path() / "b.txt", dir.path() / "b-err.txt");
    // Read the store the whole time both play: it is never missing, empty or broken.
    int live = 2;
    while (live > 0) {
      std::string text = readFile(data / "prefs.json");
      eng::PrefsText got = eng::parsePrefsText(text);
      ++reads;
      ASSERT_TRUE(got.problem.empty() && got.dropped.empty()) << "round " << round << ": '" << text << "'";
      ASSERT_EQ(notOldOrNew(before, {merged(before, finished[a]), merged(before, finished[b])}, got.values), "");
      live = 0;
      for (pid_t p : {first, second}) live += kill(p, 0) == 0 && waitpid(p, nullptr, WNOHANG) == 0;
    }
    waitpid(first, nullptr, 0);
    waitpid(second, nullptr, 0);
    Values now = load(data);
    ASSERT_EQ(notOldOrNew(before, {merged(before, finished[a]), merged(before, finished[b])}, now), "")
        << "round " << round;
    // The last save wins; both copies' saves succeeded.
    for (const char* out : {"a.txt", "b.txt"})
      EXPECT_EQ(readFile(dir.path() / out).find("save progress"), std::string::npos) << readFile(dir.path() / out);
    EXPECT_EQ(fileNames(data), std::vector<std::string>{"prefs.json"});
  }
  EXPECT_GT(reads, n);
}

TEST(FileSizeLimit, FailsTheSaveAndTheScreenshotLikeAFullDiskAndLeavesNoTemporary) {
  // Past RLIMIT_FSIZE the signal ended the game (exit 153) and left
  // prefs.json.tmp-* behind.
  TempDir dir;
  const fs::path data = dir.path() / "data";
  Values many;
  for (int i = 0; i < 150; ++i) many["Key_" + std::to_string(1000 + i)] = i;  // about 2.4 KB saved
  save(data, many);
  dir.write("run.txt", "frames 5\nscreenshot " + (dir.path() / "shot.png").string() + "\n");
  // The limit is inherited from this process, held low for the one run.
  rlimit normal{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &normal), 0);
  rlimit low{2048, normal.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  ProcessResult r = runDolphin({"--headless", "--offline", "--data", data.string(), "--script", (dir.path() / "run.txt").string()},
                               dir.path());
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &normal), 0);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 2) << r.err;  // the screenshot's failure is the script's error, with its line
  EXPECT_NE(r.out.find("Couldn't save progress: can't write " + (data / "prefs.json").string() + ": File too large"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("line 2: screenshot: can't write"), std::string::npos) << r.err;
  EXPECT_EQ(fileNames(data), std::vector<std::string>{"prefs.json"});
  EXPECT_EQ(load(data), many);  // the old file, whole
  EXPECT_FALSE(fs::exists(dir.path() / "shot.png"));
  for (const std::string& name : fileNames(dir.path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

}  // namespace
