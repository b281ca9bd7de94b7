// Libraries opened on a worker: what is missing is told once and plainly, and
// the library's start-up runs only when every symbol was found.
#include <gtest/gtest.h>

#include "engine/worker_library.h"

namespace {

TEST(WorkerLibrary, FailsPlainlyOnWhatIsMissingAndStartsOnlyWhenComplete) {
  struct Case {
    const char* file;
    const char* symbol;
    std::string startUpAnswer;
    bool ready, bound, startedUp;
    std::string problem;  // what the problem must contain
  } cases[] = {
      {"libm.so.6", "cos", "", true, true, true, ""},
      {"libno-such-library.so.7", "cos", "", false, false, false, "libno-such-library.so.7"},
      {"libm.so.6", "no_such_function", "", false, true, false, "libm.so.6 has no symbol no_such_function"},
      {"libm.so.6", "cos", "the library refused to start", false, true, true, "the library refused to start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.symbol);
    double (*fn)(double) = nullptr;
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
      EXPECT_EQ(fn(0.0), 1.0);
    }
    // However many requests meet the failure, one of them tells it.
    EXPECT_EQ(library.firstToReport(), !c.ready);
    EXPECT_FALSE(library.firstToReport());
  }
}

TEST(WorkerLibrary, StartsOnceHoweverOftenAsked) {
  int loads = 0;
  eng::WorkerLibrary library("libm.so.6", [&](eng::WorkerLibrary&) { ++loads; });
  library.start();
  library.start();
  EXPECT_TRUE(library.ready());
  EXPECT_TRUE(library.ready());
  EXPECT_EQ(loads, 1);
}

}  // namespace
