// The preference store: integers under keys in prefs.json, written so that a
// killed process or a damaged file never costs the player their progress.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/prefs.h"
#include "tests/engine/temp_dir.h"

namespace {

using testing_support::fileNames;
using testing_support::readFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

// The temporary files of writes cut short, removed; how many there were.
int removeTemps(const fs::path& dir) {
  // Matches by prefix, so prefs.json itself and the copies named prefs.json.damaged-N stay where
  // they are.
  int n = 0;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("prefs.json.tmp")) {
      fs::remove(e.path());
      ++n;
    }
  return n;
}

TEST(Prefs, AbsentKeyReadsZeroAndHasKeyOnlyAfterASet) {
  TempDir dir;
  eng::Log log;
  // The folder is empty here: a missing file is an ordinary first start, and the last check wants
  // no log line for it.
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
    // The inner scope ends this store before the next one opens, so the second can know the values
    // only from the disk. Level_1 is set twice, 2 and then 1, to show that the later value
    // replaces the earlier; Low and High are the ends of the 32-bit range.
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

// A frame's sets are written once, when its (outermost) batch closes; reads
// see them at once, and a flush inside still writes there and then.
TEST(Prefs, SetsInsideABatchAreWrittenOnceWhenTheLastBatchCloses) {
  TempDir dir;
  eng::Log log;
  eng::Prefs prefs(dir.path(), log);
  const fs::path file = dir.path() / "prefs.json";
  // Reads the file afresh on each call. A missing file gives an empty object, so a save that never
  // came shows as a failed comparison and not as a parse error.
  auto onDisk = [&] { return fs::exists(file) ? nlohmann::json::parse(readFile(file)) : nlohmann::json::object(); };
  {
    eng::Prefs::Batch frame(prefs);
    prefs.setInt("ConsentSet", 0);
    {
      // Closing this inner batch must not write, because the outer one is still open; the value is
      // nevertheless readable from memory.
      eng::Prefs::Batch inner(prefs);
      prefs.setInt("PrivacyCheck", 1);
    }
    EXPECT_EQ(prefs.getInt("PrivacyCheck"), 1);
    EXPECT_FALSE(fs::exists(file)) << "written before the outer batch closed";
    prefs.setInt("onetimepolicy", 0);
  }
  EXPECT_EQ(onDisk(), (nlohmann::json{{"ConsentSet", 0}, {"PrivacyCheck", 1}, {"onetimepolicy", 0}}));

  {
    eng::Prefs::Batch frame(prefs);
    prefs.setInt("Level_1", 2);
    EXPECT_TRUE(prefs.flush());  // the app going away saves at once
    EXPECT_EQ(onDisk().value("Level_1", 0), 2);
    // Removing the file makes a needless second write visible: if closing the batch saved again,
    // the file would come back.
    fs::remove(file);
  }
  EXPECT_FALSE(fs::exists(file)) << "nothing was set after the flush, yet the batch wrote again";
  EXPECT_TRUE(log.recent().empty());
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
  // The counter as the file held it after the previous round. It is the expected value when a
  // child dies before confirming anything.
  int32_t last = 0;
  {
    eng::Log log;
    eng::Prefs prefs(dir.path(), log);
    prefs.setInt("Level_1", 2);
    prefs.setInt("counter", last);
  }
  // The fixed seed repeats the same choices in each run, but where a kill lands still depends on
  // the machine's timing.
  std::mt19937 rng(20240611);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int rounds = 0, killedMidWrite = 0;
  // Ends after 60 rounds or 4 seconds, whichever comes first; the checks at the end ask for at
  // least 10 rounds, so a slow machine can stop early.
  for (; rounds < 60 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    int confirm[2];
    ASSERT_EQ(pipe(confirm), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(confirm[0]);
      eng::Log log;
      eng::Prefs prefs(dir.path(), log);
      // The child opens its own store and goes on from the counter in the file, so its first value
      // is one more than the last round left.
      for (int32_t v = prefs.getInt("counter") + 1; v < INT32_MAX; ++v) {
        prefs.setInt("counter", v);
        // Sent only after `setInt` has returned, so each number in the pipe stands for a finished
        // save. A kill between the two calls leaves the file one ahead of the pipe.
        if (write(confirm[1], &v, sizeof v) != sizeof v) break;  // v is on disk
      }
      // `_exit` skips the exit handlers and buffered output that the child inherited from the test
      // program.
      _exit(0);
    }
    // The parent must give up its copy of the write end, or the draining loop below would never
    // see the end of the pipe and would hang.
    close(confirm[1]);
    // Let a few writes complete, then kill at a random moment of the next ones.
    int32_t seen = 0;
    // Takes 0 to 6 confirmations, then sleeps up to 3 ms, so that kills fall at different points
    // of the save.
    for (int n = std::uniform_int_distribution<int>(0, 6)(rng); n > 0; --n)
      if (read(confirm[0], &seen, sizeof seen) != sizeof seen) break;
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting here makes sure the writer is gone before its folder is examined, and leaves no
    // zombie behind.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    // A leftover temporary proves that this kill interrupted a save. Removing it keeps the next
    // round from counting it again.
    if (removeTemps(dir.path()) > 0) ++killedMidWrite;  // between open and rename
    std::string rest;
    char buf[4096];
    // The pipe keeps what the dead child had sent. Reading until it is empty finds confirmations
    // that came after the ones read above.
    for (ssize_t n; (n = read(confirm[0], buf, sizeof buf)) > 0;) rest.append(buf, static_cast<size_t>(n));
    close(confirm[0]);
    // The newest number wins. If `seen` is 7 and the rest holds 8, 9 and 10, the last four bytes
    // give 10; with nothing left over it stays 7; with nothing read at all it is `last`. Zero can
    // mean "nothing read" because a child's first value is at least 1. Writes this small enter a
    // pipe whole, so no number is cut in half.
    int32_t confirmed = last;
    if (seen) confirmed = seen;
    if (rest.size() >= sizeof(int32_t)) std::memcpy(&confirmed, rest.data() + rest.size() - sizeof(int32_t), sizeof(int32_t));

    eng::Log log;
    eng::Prefs prefs(dir.path(), log);
    ASSERT_TRUE(log.recent().empty()) << "round " << rounds << ": " << log.recent().front();
    ASSERT_EQ(prefs.getInt("Level_1"), 2) << "round " << rounds;
    int32_t now = prefs.getInt("counter");
    // With 10 as the last confirmed value, the file may hold 10, or 11 if the kill came after that
    // save took effect but before its confirmation. Less means a lost save.
    ASSERT_TRUE(now == confirmed || now == confirmed + 1)
        << "round " << rounds << ": file has " << now << ", last confirmed write " << confirmed;
    last = now;
  }
  // These three checks keep the test from passing emptily: enough rounds ran, at least one kill
  // struck inside a save, and the counter moved.
  EXPECT_GE(rounds, 10);
  EXPECT_GT(killedMidWrite, 0) << "no kill landed inside a write";
  EXPECT_GT(last, 0);
}

// `name` becomes part of the test's name, so it holds letters and digits only. `text` is a whole
// file for `DamagedPrefs`, but just one JSON value for `BadValue`.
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
    // An assertion and not an expectation, since `front()` below needs a line to exist.
    ASSERT_EQ(log.recent().size(), 1u);
    const std::string& line = log.recent().front();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(line.rfind("Error: ", 0), 0u) << line;
    EXPECT_NE(line.find("prefs.json"), std::string::npos) << line;
    EXPECT_NE(line.find("prefs.json.damaged-1"), std::string::npos) << line;
    EXPECT_TRUE(prefs.all().empty());
    EXPECT_EQ(prefs.getInt("Level_1"), 0);
    EXPECT_FALSE(prefs.hasKey("Level_1"));

    prefs.setInt("Level_1", 1);  // play goes on and saves again
  }
  // The copy must equal the damaged text byte for byte, even after the store has saved a new
  // prefs.json.
  EXPECT_EQ(readFile(dir.path() / "prefs.json.damaged-1"), bad);
  EXPECT_EQ(eng::Prefs(dir.path(), log).getInt("Level_1"), 1);

  // A second damaged file goes beside the first, never over it.
  dir.write("prefs.json", bad);
  // Drops the first store's message so that the count below covers the second damaged file alone.
  log.clearRecent();
  eng::Prefs later(dir.path(), log);
  EXPECT_EQ(log.recent().size(), 1u);
  EXPECT_EQ(readFile(dir.path() / "prefs.json.damaged-1"), bad);
  EXPECT_EQ(readFile(dir.path() / "prefs.json.damaged-2"), bad);
}

// The cases differ in where reading fails: no JSON at all, a text cut inside a key, nothing, raw
// bytes, and sound JSON that isn't an object. Binary gives its length, 5, because its first byte
// is zero and a plain C string would end there.
INSTANTIATE_TEST_SUITE_P(
    Prefs, DamagedPrefs,
    ::testing::Values(Damage{"NotJson", "level one: two"},
                      Damage{"Truncated", R"({"Level_1": 2, "Level_1_St)"},
                      Damage{"Empty", ""},
                      Damage{"Binary", std::string("\0\xff\x13{\"", 5)},
                      Damage{"NotAnObject", "[1, 2]"}),
    [](const auto& info) { return std::string(info.param.name); });

// One value that is not a 32-bit integer costs only that value, never the
// progress beside it.
class BadValue : public ::testing::TestWithParam<Damage> {};

TEST_P(BadValue, IsDroppedWithOneLineAndTheRestIsKept) {
  TempDir dir;
  // The parameter is pasted in as the value of Level_3, so the file stays valid JSON with good
  // entries on both sides of the bad one.
  std::string text = R"({"Level_1": 2, "Level_2": 1, "Level_3": )" + GetParam().text + R"(, "Level_1_Stars": 3})";
  dir.write("prefs.json", text);
  eng::Log log;
  {
    eng::Prefs prefs(dir.path(), log);
    ASSERT_EQ(log.recent().size(), 1u);
    const std::string& line = log.recent().front();
    EXPECT_EQ(line.rfind("Error: ", 0), 0u) << line;
    EXPECT_NE(line.find("\"Level_3\""), std::string::npos) << line;
    // The line names what was dropped; a good neighbour must not appear in it.
    EXPECT_EQ(line.find("\"Level_2\""), std::string::npos) << line;
    EXPECT_NE(line.find("prefs.json.damaged-1"), std::string::npos) << line;
    EXPECT_EQ(prefs.all(), (std::map<std::string, int32_t, std::less<>>{{"Level_1", 2}, {"Level_1_Stars", 3}, {"Level_2", 1}}));
  }
  // The copy set aside is the full original text, bad value included, so nothing the player had is
  // lost by the repair.
  EXPECT_EQ(readFile(dir.path() / "prefs.json.damaged-1"), text);
  // The file itself holds the good entries at once, so the next start is clean.
  log.clearRecent();
  eng::Prefs again(dir.path(), log);
  EXPECT_TRUE(log.recent().empty());
  EXPECT_EQ(again.getInt("Level_1_Stars"), 3);
  EXPECT_FALSE(again.hasKey("Level_3"));
}

// The two range cases lie one step outside 32 bits: 2147483648 is `INT32_MAX` + 1 and -2147483649
// is `INT32_MIN` - 1. WholeFraction shows that the kind of number counts and not its value: JSON
// 2.0 is read as a floating-point number, so it is refused although it equals 2.
INSTANTIATE_TEST_SUITE_P(Prefs, BadValue,
                         ::testing::Values(Damage{"Text", R"("two")"}, Damage{"Fraction", "2.5"},
                                           Damage{"WholeFraction", "2.0"}, Damage{"Boolean", "true"},
                                           Damage{"Null", "null"}, Damage{"Nested", R"({"a": 1})"},
                                           Damage{"Beyond32Bits", "2147483648"}, Damage{"Below32Bits", "-2147483649"},
                                           Damage{"HugeUnsigned", "18446744073709551615"}, Damage{"Huge", "1e300"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Prefs, EveryBadValueIsNamedInTheOneLine) {
  TempDir dir;
  dir.write("prefs.json", R"({"Level_1": 2, "a": 1.5, "b": "x"})");
  eng::Log log;
  eng::Prefs prefs(dir.path(), log);
  ASSERT_EQ(log.recent().size(), 1u);
  // The dropped keys stand quoted in a single list, so two bad values still cost one line.
  EXPECT_NE(log.recent().front().find(R"("a", "b")"), std::string::npos) << log.recent().front();
  EXPECT_EQ(prefs.getInt("Level_1"), 2);
}

// A prefs.json that is not a plain file of sane size is never read whole,
// never waited on and never touched: defaults, one line, nothing saved.
struct Odd {
  const char* name;
  // Creates the odd entry at the given path; it runs before the store is opened.
  std::function<void(const fs::path&)> make;
};

class OddPrefsFile : public ::testing::TestWithParam<Odd> {};

TEST_P(OddPrefsFile, StartsFromDefaultsLeavesItAloneAndSaysNothingIsSaved) {
  TempDir dir;
  fs::path file = dir.path() / "prefs.json";
  GetParam().make(file);
  // `symlink_status` looks at the link itself, so replacing the link to /dev/zero with a plain
  // file would be noticed.
  auto before = fs::symlink_status(file).type();
  // The size is asked for only when there is a regular file, since `file_size` throws on a folder
  // or a pipe.
  auto sizeBefore = fs::is_regular_file(file) ? fs::file_size(file) : 0;
  eng::Log log;
  {
    eng::Prefs prefs(dir.path(), log);
    ASSERT_EQ(log.recent().size(), 1u);
    EXPECT_NE(log.recent().front().find("prefs.json"), std::string::npos) << log.recent().front();
    EXPECT_TRUE(prefs.all().empty());
    EXPECT_FALSE(prefs.persistent());
    prefs.setInt("Level_1", 2);
    EXPECT_EQ(prefs.getInt("Level_1"), 2);  // play goes on in memory
    EXPECT_FALSE(prefs.flush());
    EXPECT_EQ(log.recent().size(), 1u) << log.recent().back();  // said once, at the start
  }
  EXPECT_EQ(fs::symlink_status(file).type(), before);
  if (fs::is_regular_file(file)) {
    EXPECT_EQ(fs::file_size(file), sizeBefore);
  }
  // Nothing may appear beside the file either: no temporary and no damaged copy.
  for (auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "prefs.json");
}

// Each case defeats a simple "open and read it all": a fifo with no writer blocks the opener,
// /dev/zero never ends, a folder can't be read as a file, and the last is over the size limit.
INSTANTIATE_TEST_SUITE_P(
    Prefs, OddPrefsFile,
    ::testing::Values(Odd{"Fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
                      Odd{"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
                      Odd{"Folder", [](const fs::path& p) { fs::create_directory(p); }},
                      Odd{"TooBig",
                          [](const fs::path& p) {
                            std::ofstream out(p, std::ios::binary);
                            // The padding alone equals the limit and the JSON around it adds 14
                            // bytes. Spaces keep the document valid, so its size is the only
                            // ground for refusing it.
                            out << "{\"Level_1\": 2" << std::string(eng::Prefs::kMaxFileBytes, ' ') << "}";
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `body` in a child that cannot write where a root process could (as
// root it becomes nobody); returns its exit status.
int unprivileged(const std::function<int()>& body) {
  // The body runs on a copy of the test's memory: what it changes, and any gtest failure in it,
  // never reaches the parent. Only its returned number does, so bodies report through distinct
  // codes.
  pid_t child = fork();
  if (child == 0) {
    // The group goes first, because once the user id is given up the process may no longer change
    // its group. Status 90 means that the switch itself failed.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A death by signal is moved above 100, so a crash can't pass for one of the body's codes:
  // signal 11 gives 111.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(Prefs, ADamagedSaveInAReadOnlyFolderIsKeptAndTheStoreSaysItCannotSave) {
  TempDir dir;
  dir.write("prefs.json", R"({"Level_1": 2, "Level_1_St)");
  // Without write permission on the folder no file can be created, renamed or removed in it, so
  // the damaged save can't be set aside.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir.path() / "prefs.json", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Each failing check returns its own number, so the status compared below tells which one broke.
  int status = unprivileged([&] {
    eng::Log log;
    eng::Prefs prefs(dir.path(), log);
    if (log.recent().size() != 1) return 1;
    const std::string& line = log.recent().front();
    if (line.find("damaged") == std::string::npos || line.find("not saved") == std::string::npos) return 2;
    if (prefs.persistent()) return 3;
    prefs.setInt("Level_1", 2);
    if (prefs.flush()) return 4;  // a store that cannot write never reports success
    return log.recent().size() == 1 ? 0 : 5;
  });
  // Write permission has to come back before the folder's contents can be deleted by an ordinary
  // user.
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(dir.path() / "prefs.json"), R"({"Level_1": 2, "Level_1_St)");
}

TEST(Prefs, AFailedSaveIsSaidOnceUntilSavingWorksAgain) {
  TempDir dir;
  // Others may list and enter the folder but not write to it, so a child that has become nobody
  // can't make "data" inside.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
  int status = unprivileged([&] {
    eng::Log log;
    eng::Prefs prefs(dir.path() / "data", log);  // nobody can't make it
    if (log.recent().size() != 1 || log.recent().front().find("Can't create the data folder") == std::string::npos)
      return 1;
    for (int v = 1; v <= 5; ++v) prefs.setInt("Level_1", v);
    if (prefs.flush()) return 2;
    // The line from the constructor is still the only one: five sets and a flush that all failed
    // added nothing.
    return log.recent().size() == 1 ? 0 : 3;
  });
  EXPECT_EQ(status, 0);

  // A folder that stops taking writes: one line, however many saves follow.
  eng::Log log;
  fs::create_directory(dir.path() / "data");
  // Opened while the folder still takes writes, so the store starts out able to save. Taking the
  // permission away first would test the start again and not a later failure.
  eng::Prefs prefs(dir.path() / "data", log);
  fs::permissions(dir.path() / "data", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
  // The child inherits the open store and its log. The counting must happen in there, as lines
  // logged by the child don't show in the parent's copy.
  status = unprivileged([&] {
    for (int v = 1; v <= 5; ++v) prefs.setInt("Level_1", v);
    return log.count("Error: Couldn't save progress: can't create a file beside " + (dir.path() / "data" / "prefs.json").string() +
                     ": Permission denied") == 1 && log.recent().size() == 1
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  fs::permissions(dir.path() / "data", fs::perms::owner_all);
}

TEST(Prefs, TemporariesLeftByKilledWritersAreClearedOnceTheyAreOld) {
  TempDir dir;
  dir.write("prefs.json.tmp-Old123", "{\"Level_1\"");
  dir.write("prefs.json.tmp-New456", "{\"Level_1\"");
  dir.write("notes.tmp-Old", "a player's own file");
  // Only these two are made an hour old. The notes file shows that age is not enough without the
  // store's own prefix, and New456 that the prefix is not enough without age.
  for (const char* name : {"prefs.json.tmp-Old123", "notes.tmp-Old"})
    fs::last_write_time(dir.path() / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  eng::Log log;
  // Opening the store does the clearing; nothing is set or flushed in this test.
  eng::Prefs prefs(dir.path(), log);
  EXPECT_TRUE(log.recent().empty());
  // A young one may be another copy's save in flight.
  EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"notes.tmp-Old", "prefs.json.tmp-New456"}));
}

// Two copies of the game on one folder: each writes through a file of its
// own, so a reader never finds the store empty or half written and no save fails.
TEST(Prefs, TwoWritersOnOneFolderNeverPublishAnEmptyOrBrokenFile) {
  TempDir dir;
  {
    eng::Log log;
    // Both writers load this entry at their start and so carry it in each save, which lets the
    // reader expect it in every version of the file.
    eng::Prefs(dir.path(), log).setInt("Level_1", 2);
  }
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      eng::Log log;
      eng::Prefs prefs(dir.path(), log);
      // Each writer uses a key of its own, but saves the whole of its own memory, so it may drop
      // the other's key from the file.
      for (int32_t v = 1; v <= 400; ++v) prefs.setInt("writer_" + std::to_string(w), v);
      _exit(log.recent().empty() ? 0 : 1);
    }
    writers.push_back(child);
  }
  int reads = 0, bad = 0, failedWriters = 0;
  std::string firstBad;
  // Reads as fast as it can while the writers run, and ends when the last one has been collected.
  while (!writers.empty()) {
    std::string text = readFile(dir.path() / "prefs.json");
    auto doc = nlohmann::json::parse(text, nullptr, false);
    ++reads;
    // `value` needs an object, so the kind is checked before it is called. `bad++` is reached only
    // for a bad read, and its old value lets just the first such text be kept for the message.
    if ((doc.is_discarded() || !doc.is_object() || doc.value("Level_1", 0) != 2) && !bad++) firstBad = text;
    std::erase_if(writers, [&](pid_t p) {
      int status = 0;
      // `WNOHANG` returns at once when the writer is still running, so waiting for it never holds
      // up the reading.
      if (waitpid(p, &status, WNOHANG) != p) return false;
      failedWriters += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      return true;
    });
  }
  EXPECT_EQ(bad, 0) << "of " << reads << " reads, first: '" << firstBad << "'";
  EXPECT_EQ(failedWriters, 0) << "a save failed";
  // Guards against writers that finish before the reader has seen anything of note.
  EXPECT_GT(reads, 10);
  eng::Log log;
  eng::Prefs after(dir.path(), log);
  EXPECT_TRUE(log.recent().empty());
  EXPECT_EQ(after.getInt("Level_1"), 2);
  // The last save wins: it holds its own writer's last value.
  EXPECT_TRUE(after.getInt("writer_0") == 400 || after.getInt("writer_1") == 400);
  // Opening `after` spares young temporaries, so any that a finished writer had left behind would
  // still be counted here.
  EXPECT_EQ(removeTemps(dir.path()), 0);
}

}  // namespace
