// Every line of a run's output (log lines and print lines alike) is handed
// on when it is written, so a pipe or a file sees it then, not at the end.
#include <gtest/gtest.h>

#include <sstream>

#include "app/options.h"
#include "app/runner.h"
#include "tests/engine/temp_dir.h"
#include "tests/support/probe.h"

namespace {

using namespace testing_support;

// Notes how much had been written at each flush.
class FlushRecorder : public std::stringbuf {
 public:
  std::vector<size_t> flushedAt;

 protected:
  int sync() override {
    flushedAt.push_back(str().size());
    return 0;
  }
};

TEST(OutputLines, EachLineIsFlushedAsItIsWritten) {
  TempDir dir;
  dir.write("run.txt", "frames 1\nprint Child\ncall Child ping_later\nwait 1.2\nprint scene\nprint prefs\n");
  std::string error;
  auto opts = app::parseOptions({"--headless", "--scene", "Runtime_Test", "--script", (dir.path() / "run.txt").string(),
                                 "--data", (dir.path() / "data").string()},
                                &error);
  ASSERT_TRUE(opts) << error;
  FlushRecorder buf;
  std::ostream out(&buf);
  std::ostringstream err;
  ASSERT_EQ(app::run(*opts, out, err, testing_support::registerProbe), 0) << err.str();

  const std::string text = buf.str();
  size_t lines = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
    ++lines;
    EXPECT_NE(std::find(buf.flushedAt.begin(), buf.flushedAt.end(), end + 1), buf.flushedAt.end())
        << "not flushed after: " << text.substr(0, end);
  }
  EXPECT_GE(lines, 3u) << text;  // a log line and two print lines at least
}

}  // namespace
