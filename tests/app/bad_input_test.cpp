// Bad input to the real `dolphin` executable: one line on standard error and
// the fixed exit status (2: arguments or script, 1: anything else).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/engine/temp_dir.h"

namespace {

using namespace testing_support;

// Runs the game with broken scenes, options and scripts and checks how it ends. Each BadRun row
// holds the arguments, a script text, the wanted exit status and the words the error must contain.
// One parameterised test writes four faulty scenes and the script to a temporary folder, starts
// the game there and compares the result with the row. A separate test passes script paths that
// are not ordinary small files.
struct BadRun {
  // Becomes part of the gtest name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> args;  // "SCRIPT" stands for the script file
  std::string script;
  int status;
  std::vector<std::string> mentions;
  bool headless = true;
};

class BadInput : public ::testing::TestWithParam<BadRun> {};

TEST_P(BadInput, EndsWithOneLineOnStandardErrorAndTheDesignedStatus) {
  const BadRun& c = GetParam();
  TempDir dir;
  dir.write("assets/scenes/NotJson.json", R"({"objects": [ {"name": "Boat", )");
  dir.write("assets/scenes/UnknownBehaviour.json",
            R"({"objects": [{"name": "Boat", "components": [{"type": "Submarine"}]}]})");
  dir.write("assets/scenes/UnknownSetting.json",
            R"({"objects": [{"name": "Boat", "components": [{"type": "Probe", "sailSpeed": 3}]}]})");
  // The binding's control and target both exist here, so the operation name is the one thing left
  // to reject.
  dir.write("assets/scenes/UnknownOperation.json", R"({"objects": [
      {"name": "Boat", "components": [{"type": "Probe"}]}, {"name": "Button"}],
    "bindings": [{"control": "Button", "target": "Boat", "call": "sail_away"}]})");
  dir.write("run.txt", c.script);

  std::vector<std::string> args;
  if (c.headless) args.push_back("--headless");
  // The folder is made anew for each test, so the table cannot hold the script's path; an argument
  // equal to SCRIPT is replaced by it here.
  for (auto a : c.args) args.push_back(a == "SCRIPT" ? (dir.path() / "run.txt").string() : a);
  args.insert(args.end(), {"--data", (dir.path() / "data").string()});
  EnvChanges env{{"DOLPHIN_ASSETS", (dir.path() / "assets").string()}};
  // A desktop session would give the game a display to open. SDL_VIDEODRIVER goes too, because it
  // could make SDL use a driver that needs no display.
  if (!c.headless) env.insert(env.end(), {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                                          {"SDL_VIDEODRIVER", std::nullopt}});

  ProcessResult r = runTestGame(args, dir.path(), env);
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, c.status) << r.err;
  // Has to stop the test, because back() below is undefined on an empty string.
  ASSERT_FALSE(r.err.empty());
  // One newline in total, which is also the last character: a single complete line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  for (auto& m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << "missing " << m << " in: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    App, BadInput,
    ::testing::Values(
        BadRun{"UnknownScene", {"--scene", "Nowhere", "--frames", "1"}, "", 1, {"'Nowhere'"}},
        BadRun{"SceneNotJson", {"--scene", "NotJson", "--frames", "1"}, "", 1, {"NotJson.json", "not valid JSON"}},
        BadRun{"UnknownBehaviour", {"--scene", "UnknownBehaviour"}, "", 1,
               {"UnknownBehaviour.json", "'Boat'", "'Submarine'"}},
        BadRun{"UnknownSetting", {"--scene", "UnknownSetting"}, "", 1, {"UnknownSetting.json", "'Boat'", "'sailSpeed'"}},
        BadRun{"UnknownOperation", {"--scene", "UnknownOperation"}, "", 1,
               {"UnknownOperation.json", "'Boat'", "'sail_away'"}},
        BadRun{"ScriptLineDoesNotParse", {"--scene", "Runtime_Test", "--script", "SCRIPT"},
               "frames 1\n# fine so far\nwait soon\nframes 1\n", 2, {"line 3"}},
        BadRun{"CallOnMissingObject", {"--scene", "Runtime_Test", "--script", "SCRIPT"},
               "frames 2\ncall Ghost ping\n", 2, {"line 2", "'Ghost'"}},
        BadRun{"CallOfAnOperationNobodyHas", {"--scene", "Runtime_Test", "--script", "SCRIPT"},
               "call Child fly\n", 2, {"line 1", "'fly'"}},
        BadRun{"TapOnMissingObject", {"--scene", "Runtime_Test", "--script", "SCRIPT"},
               "frames 1\n\ntap Ghost\n", 2, {"line 3", "'Ghost'"}},
        // Numbers out of range are script errors with their line, not frames that never run.
        BadRun{"WaitBeyondReason", {"--scene", "Runtime_Test", "--script", "SCRIPT"}, "frames 1\nwait 1e300\n", 2,
               {"line 2", "wait"}},
        BadRun{"FramesBeyondReason", {"--scene", "Runtime_Test", "--script", "SCRIPT"}, "frames 9223372036854775807\n",
               2, {"line 1", "frames"}},
        BadRun{"PointerAtNoNumber", {"--scene", "Runtime_Test", "--script", "SCRIPT"}, "frames 1\n\npress nan 10\n", 2,
               {"line 3", "press"}},
        BadRun{"MissingScriptFile", {"--scene", "Runtime_Test", "--script", "/nonexistent/run.txt"}, "", 2,
               {"/nonexistent/run.txt"}},
        BadRun{"UnknownOption", {"--turbo"}, "", 2, {"--turbo"}},
        BadRun{"NoDisplayWithoutHeadless", {"--scene", "Runtime_Test", "--frames", "1"}, "", 1, {"display"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A script that is not a plain file is refused at once: a FIFO is not waited
// on, and a link to an endless device is not read until memory runs out.
TEST(BadScriptFile, IsRefusedWithOneLineInsteadOfHangingOrEatingMemory) {
  TempDir dir;
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here.
  ASSERT_EQ(mkfifo((dir.path() / "fifo.txt").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.txt");
  // 9u << 20 is 9,437,184 bytes, all in one line that begins with #, the script's comment sign. It
  // is a plain file with no bad command in it, so its size is what is left to refuse.
  dir.write("big.txt", std::string(9u << 20, '#'));
  for (const char* name : {"fifo.txt", "zero.txt", "big.txt"}) {
    SCOPED_TRACE(name);
    ProcessResult r = runTestGame({"--headless", "--script", (dir.path() / name).string(), "--data",
                                  (dir.path() / "data").string()},
                                 dir.path());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
  }
}

}  // namespace
