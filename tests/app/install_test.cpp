// The game as `cmake --install` lays it out: the installed program finds its
// data beside itself, draws what the build's program draws, saves under the
// user's data folder and never falls back on the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/engine/temp_dir.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// The desktop entry, the metainfo file and the icons all carry this id as their base name, so it
// has to match what the install step writes.
constexpr const char* kAppId = "com.bluepoolgames.dolphinsplash";

// The install runs once for the whole suite and its tests share the result, so they must leave the
// prefix as they found it. A test that needs a different layout copies what it wants into its own
// folder.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    // The quotes keep a path with spaces as one shell word. Output and errors both go to a log
    // inside the prefix, so the folder has to exist before the command runs.
    const std::string cmd = std::string("\"") + DOLPHIN_CMAKE_COMMAND + "\" --install \"" + DOLPHIN_BUILD_TREE +
                            "\" --prefix \"" + prefix_->path().string() + "\" > \"" +
                            (prefix_->path() / "install.log").string() + "\" 2>&1";
    // Only noted here; SetUp turns a failed install into a fatal failure that shows the log and
    // keeps each test body from running.
    installed_ = std::system(cmd.c_str()) == 0;
  }
  static void TearDownTestSuite() { delete prefix_; }
  void SetUp() override { ASSERT_TRUE(installed_) << readFile(prefix_->path() / "install.log"); }

  static fs::path prefix() { return prefix_->path(); }
  static std::string program() { return (prefix() / "games" / "dolphin-splash").string(); }

  // A first start as a family's user: no development overrides, only HOME.
  static EnvChanges userEnv(const fs::path& home, std::optional<std::string> xdg = std::nullopt) {
    return {{"HOME", home.string()}, {"XDG_DATA_HOME", xdg}, {"DOLPHIN_ASSETS", std::nullopt},
            {"DOLPHIN_COOKED", std::nullopt}};
  }

 private:
  // Static because googletest builds a new fixture object for each test, while the install must
  // outlast them all.
  static inline TempDir* prefix_ = nullptr;
  static inline bool installed_ = false;
};

TEST_F(Installed, LaysOutWhatADesktopLooksFor) {
  const std::string id = kAppId;
  std::vector<fs::path> files{"games/dolphin-splash",
                              "share/games/dolphin-splash/scenes/Main_Menu.json",
                              "share/games/dolphin-splash/texts.bin",
                              "share/games/dolphin-splash/window_icon.bin",
                              "share/applications/" + id + ".desktop",
                              "share/metainfo/" + id + ".metainfo.xml",
                              "share/man/man6/dolphin-splash.6",
                              "share/icons/hicolor/scalable/apps/" + id + ".svg"};
  // Size 16, for example, gives share/icons/hicolor/16x16/apps/ followed by the id and .png.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string s = std::to_string(size);
    files.push_back("share/icons/hicolor/" + s + "x" + s + "/apps/" + id + ".png");
  }
  // EXPECT rather than ASSERT, so one run lists every missing file.
  for (const fs::path& f : files) EXPECT_TRUE(fs::is_regular_file(prefix() / f)) << f;
  EXPECT_FALSE(fs::exists(prefix() / "share/games/dolphin-splash/art/.cooked"));
}

TEST_F(Installed, DrawsTheBuildsPicture) {
  TempDir work;
  work.write("shot.txt", "screenshot " + (work.path() / "shot.png").string() + "\n");
  const std::vector<std::string> args{"--headless", "--frames", "1", "--offline", "--script",
                                      (work.path() / "shot.txt").string()};
  // No program is named here, unlike in the second run. Each run has its own home, so nothing
  // saved by the first can alter the second's picture.
  ProcessResult built = runDolphin(args, work.path(), userEnv(work.path() / "built-home"));
  ASSERT_EQ(built.status, 0) << built.err;
  // Both runs write to the same shot.png; without the move the second picture would be compared
  // with itself.
  fs::rename(work.path() / "shot.png", work.path() / "built.png");

  ProcessResult installed = runDolphin(args, work.path(), userEnv(work.path() / "home"), program());
  ASSERT_EQ(installed.status, 0) << installed.err << installed.out;
  EXPECT_EQ(installed.err, "");
  const std::string picture = readFile(work.path() / "shot.png");
  // Two empty reads would compare equal, so emptiness is ruled out first.
  EXPECT_FALSE(picture.empty());
  // Comparing inside EXPECT_TRUE keeps raw PNG bytes out of the failure message.
  EXPECT_TRUE(picture == readFile(work.path() / "built.png")) << "the installed game draws another picture";
}

TEST_F(Installed, SavesWhereXdgDataHomeSaysWhenItIsAnAbsolutePath) {
  struct Case {
    const char* xdg;
    const char* saved;  // relative to the work folder
  } cases[] = {
      {"@/xdg", "xdg/dolphin/prefs.json"},
      {"relative/xdg", "home/.local/share/dolphin/prefs.json"},  // the XDG rules say to ignore it
      {"", "home/.local/share/dolphin/prefs.json"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case: the last two expect the same file, and one left by the earlier
    // would satisfy the later.
    TempDir work;
    std::string xdg = c.xdg;
    // A leading @ stands for the work folder, known only at run time: with /tmp/w, "@/xdg" becomes
    // "/tmp/w/xdg".
    if (!xdg.empty() && xdg[0] == '@') xdg = work.path().string() + xdg.substr(1);
    ProcessResult r = runDolphin({"--headless", "--frames", "1", "--offline"}, work.path(),
                                 userEnv(work.path() / "home", xdg), program());
    ASSERT_EQ(r.status, 0) << c.xdg << ": " << r.err;
    EXPECT_TRUE(fs::is_regular_file(work.path() / c.saved)) << c.xdg;
  }
}

TEST_F(Installed, WithoutItsDataItSaysWhereItLookedAndNeverReadsTheBuild) {
  TempDir copy;
  // Only the program's folder is copied, so the shared install keeps its data for the other tests.
  fs::copy(prefix() / "games", copy.path() / "games", fs::copy_options::recursive);
  fs::create_directories(copy.path() / "share/games");  // no dolphin-splash data beside it
  ProcessResult r = runDolphin({"--headless", "--frames", "1", "--offline"}, copy.path(),
                               userEnv(copy.path() / "home"), (copy.path() / "games/dolphin-splash").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find((copy.path() / "share/games/dolphin-splash").string()), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(DOLPHIN_BUILD_TREE), std::string::npos) << r.err;
}

}  // namespace
