// The preference store: integers under keys in prefs.json, written so that a
// killed process or a damaged file never costs the player their progress.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/prefs.h"
#include "tests/engine/temp_dir.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Prefs, AbsentKeyReadsZeroAndHasKeyOnlyAfterASet) {
  TempDir dir;
  eng::Log log;
  eng::Prefs prefs(dir.path(), log);
  EXPECT_EQ(prefs.getInt("Level_1"), 0);
  EXPECT_FALSE(prefs.hasKey("Level_1"));
  prefs.setInt("Level_1", 0);  // a stored zero is still a key
  EXPECT_TRUE(prefs.hasKey("Level_1"));
  EXPECT_EQ(prefs.getInt("Level_1"), 0);
  EXPECT_FALSE(prefs.hasKey("Level_2"));
  EXPECT_TRUE(log.recent().empty());
}

TEST(Prefs, ValuesSurviveARestart) {
  TempDir dir;
  eng::Log log;
  {
    eng::Prefs prefs(dir.path(), log);
    prefs.setInt("Level_1", 2);
    prefs.setInt("Level_1_Stars", 3);
    prefs.setInt("Low", INT32_MIN);
    prefs.setInt("High", INT32_MAX);
    prefs.setInt("Level_1", 1);
  }
  eng::Prefs again(dir.path(), log);
  EXPECT_EQ(again.all(), (std::map<std::string, int32_t, std::less<>>{
                             {"High", INT32_MAX}, {"Level_1", 1}, {"Level_1_Stars", 3}, {"Low", INT32_MIN}}));
  EXPECT_TRUE(log.recent().empty());
  // The file is the fixed format: one JSON object from key to integer.
  auto doc = nlohmann::json::parse(readFile(dir.path() / "prefs.json"));
  EXPECT_EQ(doc, nlohmann::json::parse(R"({"High": 2147483647, "Level_1": 1, "Level_1_Stars": 3, "Low": -2147483648})"));
}

TEST(Prefs, ReadsASavedGameWrittenByHand) {
  TempDir dir;
  dir.write("prefs.json", R"({"Level_1": 2, "Level_1_Stars": 3})");
  eng::Log log;
  eng::Prefs prefs(dir.path(), log);
  EXPECT_EQ(prefs.getInt("Level_1"), 2);
  EXPECT_EQ(prefs.getInt("Level_1_Stars"), 3);
  EXPECT_TRUE(log.recent().empty());
}

TEST(Prefs, ProcessKilledDuringABurstOfWritesLeavesTheOldOrTheNewValue) {
  TempDir dir;
  int32_t last = 0;
  {
    eng::Log log;
    eng::Prefs prefs(dir.path(), log);
    prefs.setInt("Level_1", 2);
    prefs.setInt("counter", last);
  }
  std::mt19937 rng(20240611);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int rounds = 0, killedMidWrite = 0;
  for (; rounds < 60 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    int confirm[2];
    ASSERT_EQ(pipe(confirm), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(confirm[0]);
      eng::Log log;
      eng::Prefs prefs(dir.path(), log);
      for (int32_t v = prefs.getInt("counter") + 1; v < INT32_MAX; ++v) {
        prefs.setInt("counter", v);
        if (write(confirm[1], &v, sizeof v) != sizeof v) break;  // v is on disk
      }
      _exit(0);
    }
    close(confirm[1]);
    // Let a few writes complete, then kill at a random moment of the next ones.
    int32_t seen = 0;
    for (int n = std::uniform_int_distribution<int>(0, 6)(rng); n > 0; --n)
      if (read(confirm[0], &seen, sizeof seen) != sizeof seen) break;
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    if (fs::exists(dir.path() / "prefs.json.tmp")) ++killedMidWrite;  // between open and rename
    std::string rest;
    char buf[4096];
    for (ssize_t n; (n = read(confirm[0], buf, sizeof buf)) > 0;) rest.append(buf, static_cast<size_t>(n));
    close(confirm[0]);
    int32_t confirmed = last;
    if (seen) confirmed = seen;
    if (rest.size() >= sizeof(int32_t)) std::memcpy(&confirmed, rest.data() + rest.size() - sizeof(int32_t), sizeof(int32_t));

    eng::Log log;
    eng::Prefs prefs(dir.path(), log);
    ASSERT_TRUE(log.recent().empty()) << "round " << rounds << ": " << log.recent().front();
    ASSERT_EQ(prefs.getInt("Level_1"), 2) << "round " << rounds;
    int32_t now = prefs.getInt("counter");
    ASSERT_TRUE(now == confirmed || now == confirmed + 1)
        << "round " << rounds << ": file has " << now << ", last confirmed write " << confirmed;
    last = now;
  }
  EXPECT_GE(rounds, 10);
  EXPECT_GT(killedMidWrite, 0) << "no kill landed inside a write";
  EXPECT_GT(last, 0);
}

struct Damage {
  const char* name;
  std::string text;
};

class DamagedPrefs : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedPrefs, GiveOneLogLineStartFromDefaultsAndAreKeptAside) {
  TempDir dir;
  const std::string& bad = GetParam().text;
  dir.write("prefs.json", bad);
  eng::Log log;
  {
    eng::Prefs prefs(dir.path(), log);
    ASSERT_EQ(log.recent().size(), 1u);
    const std::string& line = log.recent().front();
    EXPECT_EQ(line.rfind("Error: ", 0), 0u) << line;
    EXPECT_NE(line.find("prefs.json"), std::string::npos) << line;
    EXPECT_NE(line.find("prefs.json.damaged-1"), std::string::npos) << line;
    EXPECT_TRUE(prefs.all().empty());
    EXPECT_EQ(prefs.getInt("Level_1"), 0);
    EXPECT_FALSE(prefs.hasKey("Level_1"));

    prefs.setInt("Level_1", 1);  // play goes on and saves again
  }
  EXPECT_EQ(readFile(dir.path() / "prefs.json.damaged-1"), bad);
  EXPECT_EQ(eng::Prefs(dir.path(), log).getInt("Level_1"), 1);

  // A second damaged file goes beside the first, never over it.
  dir.write("prefs.json", bad);
  log.clearRecent();
  eng::Prefs later(dir.path(), log);
  EXPECT_EQ(log.recent().size(), 1u);
  EXPECT_EQ(readFile(dir.path() / "prefs.json.damaged-1"), bad);
  EXPECT_EQ(readFile(dir.path() / "prefs.json.damaged-2"), bad);
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, DamagedPrefs,
    ::testing::Values(Damage{"NotJson", "level one: two"},
                      Damage{"Truncated", R"({"Level_1": 2, "Level_1_St)"},
                      Damage{"Empty", ""},
                      Damage{"Binary", std::string("\0\xff\x13{\"", 5)},
                      Damage{"NotAnObject", "[1, 2]"},
                      Damage{"TextValue", R"({"Level_1": "two"})"},
                      Damage{"Fraction", R"({"Level_1": 2.5})"},
                      Damage{"Boolean", R"({"Level_1": true})"},
                      Damage{"Beyond32Bits", R"({"Level_1": 2147483648})"},
                      Damage{"HugeUnsigned", R"({"Level_1": 18446744073709551615})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
