// libcurl, SDL2_image and giflib are opened by the game when it first needs them. A run
// that finds one without the functions it looks up says so in one line, fails
// the work that needed it plainly and plays on.
#include <gtest/gtest.h>

#include "runtime_libraries.h"
#include "tests/support/child_process.h"
#include "tests/engine/temp_dir.h"
#include "tools/testserver/feed_routes.h"
#include "tools/testserver/server.h"

namespace {

using namespace testing_support;

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The feed routes with their icons on a free port of 127.0.0.1.
struct FeedServer {
  FeedServer() {
    std::string error;
    EXPECT_TRUE(feed.load(&error)) << error;
    feed.registerOn(server.routes());
    EXPECT_TRUE(server.start());
  }
  testserver::TestServer server;
  testserver::FeedRoutes feed{testserver::defaultFeedDir()};
};

ProcessResult runMenu(const TempDir& dir, const std::string& serverUrl, int frames, const EnvChanges& env,
                      bool offline = false) {
  dir.write("data/prefs.json", R"({"ConsentSet": 1, "PrivacyCheck": 1, "onetimepolicy": 1})");
  dir.write("run.txt", "frames " + std::to_string(frames) + "\n");
  std::vector<std::string> args{"--headless", "--data", (dir.path() / "data").string(), "--feed", serverUrl + "/feed", "--ads",
                                serverUrl, "--script", (dir.path() / "run.txt").string()};
  if (offline) args.push_back("--offline");
  return runDolphin(args, dir.path(), env);
}

TEST(RuntimeLibraries, OpenedOnlyAfterTheFirstFrameAndOnlyOnceTheGameAsksTheNetwork) {
  FeedServer feed;
  struct Case {
    int frames;
    bool offline, loaded;
  } cases[] = {{1, false, false}, {120, true, false}, {120, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + (c.offline ? " offline" : ""));
    TempDir dir;
    // The dynamic loader names every library it opens on standard error.
    ProcessResult r = runMenu(dir, feed.server.url(), c.frames, {{"LD_DEBUG", "files"}}, c.offline);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find(std::string("file=") + kCurlLibrary) != std::string::npos, c.loaded);
    EXPECT_EQ(r.err.find(std::string("file=") + kImageLibrary) != std::string::npos, c.loaded);
    EXPECT_EQ(r.err.find(std::string("file=") + kGifLibrary) != std::string::npos, c.loaded);
    if (c.loaded) {
      EXPECT_EQ(r.out.find("not used"), std::string::npos) << r.out;  // the icons were decoded
    }
  }
}

TEST(RuntimeLibraries, ALibraryWithoutItsFunctionsIsToldOnceAndTheGamePlaysOn) {
  FeedServer feed;
  struct Case {
    const char* standIn;  // folder of stand-ins the run finds first
    std::string once;     // the library's problem, told once
    std::string each;     // how each piece of work that needed it fails
  } cases[] = {
      {"curl", std::string("HTTP: ") + kCurlLibrary + " has no symbol curl_global_init", "not fetched (network library missing)"},
      {"image", std::string("image library missing (") + kImageLibrary + " has no symbol IMG_LoadPNG_RW)",
       "not used: image library missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standIn);
    TempDir dir;
    ProcessResult r = runMenu(dir, feed.server.url(), 120, {{"LD_LIBRARY_PATH", std::string(DOLPHIN_STAND_INS) + "/" + c.standIn}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(occurrences(r.out, c.once), 1u) << r.out;
    EXPECT_NE(r.out.find(c.each), std::string::npos) << r.out;
  }
}

}  // namespace
