// libcurl and SDL2_image are opened by the game when it first needs them. A run
// that finds one without the functions it looks up says so in one line, fails
// the work that needed it plainly and plays on.
#include <gtest/gtest.h>

#include "tests/app/dolphin_process.h"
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

TEST(RuntimeLibraries, ALibraryWithoutItsFunctionsIsToldOnceAndTheGamePlaysOn) {
  testserver::TestServer server;
  testserver::FeedRoutes feed(testserver::defaultFeedDir());
  std::string error;
  ASSERT_TRUE(feed.load(&error)) << error;
  feed.registerOn(server.routes());
  ASSERT_TRUE(server.start());
  struct Case {
    const char* standIn;  // folder of stand-ins the run finds first
    std::string once;     // the library's problem, told once
    std::string each;     // how each piece of work that needed it fails
  } cases[] = {
      {"curl", "HTTP: libcurl.so.4 has no symbol curl_global_init", "not fetched (network library missing)"},
      {"image", "image library missing (libSDL2_image-2.0.so.0 has no symbol IMG_Load_RW)",
       "not used: image library missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standIn);
    TempDir dir;
    dir.write("data/prefs.json", R"({"ConsentSet": 1, "PrivacyCheck": 1, "onetimepolicy": 1})");
    dir.write("run.txt", "frames 120\n");
    ProcessResult r = runDolphin({"--headless", "--data", (dir.path() / "data").string(), "--feed", server.url() + "/feed",
                                  "--ads", server.url(), "--script", (dir.path() / "run.txt").string()},
                                 dir.path(), {{"LD_LIBRARY_PATH", std::string(DOLPHIN_STAND_INS) + "/" + c.standIn}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(occurrences(r.out, c.once), 1u) << r.out;
    EXPECT_NE(r.out.find(c.each), std::string::npos) << r.out;
  }
}

}  // namespace
