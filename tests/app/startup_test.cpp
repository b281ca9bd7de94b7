// What the game says while it starts (before any scene) reaches its output:
// a damaged save or a data folder that can't be made is never lost in silence.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/engine/temp_dir.h"

namespace {

using namespace testing_support;

TEST(StartUp, ADamagedSaveIsReportedOnStandardOutput) {
  TempDir dir;
  dir.write("data/prefs.json", R"({"Level_1": 2, "Level_1_St)");
  ProcessResult r = runTestGame({"--headless", "--scene", "Runtime_Test", "--frames", "1", "--data",
                                (dir.path() / "data").string()},
                               dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("is damaged"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("prefs.json.damaged-1"), std::string::npos) << r.out;
}

TEST(StartUp, ADataFolderThatCannotBeMadeIsReportedOnStandardOutput) {
  TempDir dir;
  dir.write("file", "not a folder");
  ProcessResult r = runTestGame({"--headless", "--scene", "Runtime_Test", "--frames", "1", "--data",
                                (dir.path() / "file" / "data").string()},
                               dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Can't create the data folder"), std::string::npos) << r.out;
}

}  // namespace
