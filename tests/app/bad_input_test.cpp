// Bad input to the real `dolphin` executable: one line on standard error and
// the exit status of design.md (2: arguments or script, 1: anything else).
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/dolphin_process.h"
#include "tests/engine/temp_dir.h"

namespace {

using namespace testing_support;

struct BadRun {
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
  dir.write("assets/scenes/UnknownOperation.json", R"({"objects": [
      {"name": "Boat", "components": [{"type": "Probe"}]}, {"name": "Button"}],
    "bindings": [{"control": "Button", "target": "Boat", "call": "sail_away"}]})");
  dir.write("run.txt", c.script);

  std::vector<std::string> args;
  if (c.headless) args.push_back("--headless");
  for (auto a : c.args) args.push_back(a == "SCRIPT" ? (dir.path() / "run.txt").string() : a);
  args.insert(args.end(), {"--data", (dir.path() / "data").string()});
  EnvChanges env{{"DOLPHIN_ASSETS", (dir.path() / "assets").string()}};
  if (!c.headless) env.insert(env.end(), {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                                          {"SDL_VIDEODRIVER", std::nullopt}});

  ProcessResult r = runDolphin(args, dir.path(), env);
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, c.status) << r.err;
  ASSERT_FALSE(r.err.empty());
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
        BadRun{"MissingScriptFile", {"--scene", "Runtime_Test", "--script", "/nonexistent/run.txt"}, "", 2,
               {"/nonexistent/run.txt"}},
        BadRun{"UnknownOption", {"--turbo"}, "", 2, {"--turbo"}},
        BadRun{"NoDisplayWithoutHeadless", {"--scene", "Runtime_Test", "--frames", "1"}, "", 1, {"display"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
