// Libraries opened on a worker: what is missing is told once and plainly, and
// the library's start-up runs only when every symbol was found.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/worker_library.h"
#include "runtime_libraries.h"

namespace {

TEST(WorkerLibrary, FailsPlainlyOnWhatIsMissingAndStartsOnlyWhenComplete) {
  struct Case {
    std::string file;
    const char* symbol;
    std::string startUpAnswer;
    bool ready, bound, startedUp;
    std::string problem;  // what the problem must contain
  } cases[] = {
      {kCurlLibrary, "curl_version", "", true, true, true, ""},
      {"libno-such-library.so.7", "curl_version", "", false, false, false, "libno-such-library.so.7"},
      {kCurlLibrary, "no_such_function", "", false, true, false, std::string(kCurlLibrary) + " has no symbol no_such_function"},
      {kCurlLibrary, "curl_version", "the library refused to start", false, true, true, "the library refused to start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.symbol);
    const char* (*fn)() = nullptr;
    bool bound = false, startedUp = false;
    eng::WorkerLibrary library(
        c.file,
        [&](eng::WorkerLibrary& l) {
          bound = true;
          l.symbol(c.symbol, fn);
        },
        [&] {
          startedUp = true;
          return c.startUpAnswer;
        });
    EXPECT_EQ(library.ready(), c.ready);
    EXPECT_EQ(startedUp, c.startedUp);
    EXPECT_EQ(bound, c.bound);
    if (c.problem.empty()) {
      EXPECT_EQ(library.problem(), "");
    } else {
      EXPECT_NE(library.problem().find(c.problem), std::string::npos) << library.problem();
    }
    if (c.ready) {
      EXPECT_EQ(std::strncmp(fn(), "libcurl/", 8), 0) << fn();
    }
    // However many requests meet the failure, one of them tells it.
    EXPECT_EQ(library.firstToReport(), !c.ready);
    EXPECT_FALSE(library.firstToReport());
  }
}

TEST(WorkerLibrary, StartsOnceHoweverOftenAsked) {
  int loads = 0;
  eng::WorkerLibrary library(kCurlLibrary, [&](eng::WorkerLibrary&) { ++loads; });
  library.start();
  library.start();
  EXPECT_TRUE(library.ready());
  EXPECT_TRUE(library.ready());
  EXPECT_EQ(loads, 1);
}

}  // namespace
