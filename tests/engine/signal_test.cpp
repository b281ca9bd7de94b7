// Handlers run in the order attached; an owner takes back all of its
// handlers, or only its last; a handler may change the list while it runs.
#include <gtest/gtest.h>

#include <string>

#include "engine/signal.h"

namespace {

TEST(Signal, RaisesInOrderAndDetachesAllOrTheLastOfAnOwner) {
  eng::Signal<char> signal;
  std::string calls;
  int a = 0, b = 0, stranger = 0;
  signal.raise('x');  // nobody listens: nothing happens
  signal.attach(&a, [&](char c) { calls += std::string("a") + c; });
  signal.attach(&b, [&](char c) { calls += std::string("b") + c; });
  signal.attach(&a, [&](char c) { calls += std::string("A") + c; });
  signal.raise('1');
  EXPECT_EQ(calls, "a1b1A1");

  signal.detachLast(&a);
  signal.detachLast(&stranger);  // attached nothing: changes nothing
  calls.clear();
  signal.raise('2');
  EXPECT_EQ(calls, "a2b2");

  signal.attach(&a, [&](char) { calls += "A"; });
  signal.detach(&a);
  calls.clear();
  signal.raise('3');
  EXPECT_EQ(calls, "b3");
  EXPECT_EQ(signal.size(), 1u);
}

TEST(Signal, AHandlerThatChangesTheListDoesNotChangeThisRaise) {
  eng::Signal<> signal;
  int owner = 0, late = 0, runs = 0;
  signal.attach(&owner, [&] {
    ++runs;
    signal.detach(&owner);
    signal.attach(&late, [&] { runs += 10; });
  });
  signal.raise();
  EXPECT_EQ(runs, 1);  // the one attached meanwhile waits for the next raise
  signal.raise();
  EXPECT_EQ(runs, 11);
}

}  // namespace
