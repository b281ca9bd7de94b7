// A scripted headless run replays exactly: the same script, scene and seed
// give the same output, line for line.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/engine/temp_dir.h"

namespace {

using namespace testing_support;

const char* kScript = R"(# the runtime's own scene, driven through every kind of step
frames 1
print Child
call Child ping_later
call Switch fire
wait 1.2
call Keeper wait_and_ping
wait 2.1
call Switch load_next
frames 1
print scene
print Keeper
print Child
quit
)";

ProcessResult replay() {
  TempDir dir;
  dir.write("run.txt", kScript);
  return runTestGame({"--headless", "--scene", "Runtime_Test", "--seed", "7", "--script", (dir.path() / "run.txt").string(),
                     "--data", (dir.path() / "data").string()},
                    dir.path());
}

TEST(Replay, SameScriptTwiceGivesTheSameOutput) {
  ProcessResult first = replay(), second = replay();
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, second.out);

  // And the output is the run we meant, in order.
  const std::string& out = first.out;
  std::vector<std::string> expected{"object Child active=1 pos=1,3,0 scale=1,1,1 rot=90\n",
                                    "probe Child ping\n",  // the bound control, at once
                                    "probe Child ping\n",  // the delayed one, 1.2 s later
                                    "probe Keeper game-time wait over\n",
                                    "probe Keeper real-time wait over\n",
                                    "probe Keeper duplicate\n",
                                    "scene Runtime_Next\n",
                                    "object Keeper active=1 pos=0,0,0 scale=1,1,1 rot=0\n",
                                    "object Child missing\n"};
  size_t at = 0;
  for (auto& line : expected) {
    size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "in:\n" << out;
    at = found + line.size();
  }
}

}  // namespace
