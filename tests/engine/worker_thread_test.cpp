// Work on a worker thread: its result or its exception reaches the taker,
// a taker early waits for it, and work never taken is waited for when it goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/worker_thread.h"

namespace {

using namespace std::chrono_literals;

TEST(WorkerResult, TheResultOrTheExceptionReachesTheTakerHoweverLongTheWorkTakes) {
  for (auto slow : {0ms, 5ms, 30ms}) {  // done before take, during the poll, after it
    SCOPED_TRACE(slow.count());
    eng::WorkerResult<std::string> text([slow] {
      std::this_thread::sleep_for(slow);
      return std::string(100, 'x');
    });
    ASSERT_TRUE(text.valid());
    if (slow == 0ms) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(text.take(), std::string(100, 'x'));
    EXPECT_FALSE(text.valid());

    eng::WorkerResult<int> broken([slow]() -> int {
      std::this_thread::sleep_for(slow);
      throw std::runtime_error("no such file");
    });
    try {
      broken.take();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "no such file");
    }
  }
}

TEST(WorkerResult, WorkNeverTakenIsWaitedForWhenItsResultGoes) {
  std::atomic<bool> finished{false};
  {
    eng::WorkerResult<int> unused([&finished] {
      std::this_thread::sleep_for(20ms);
      finished = true;
      return 1;
    });
    // Replacing it waits for the first as well.
    eng::WorkerResult<int> other([] { return 2; });
    other = std::move(unused);
  }
  EXPECT_TRUE(finished);
}

}  // namespace
