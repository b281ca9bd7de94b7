// Operations by name: on every behaviour of an object that has one, and
// delayed by game time.
#include "tests/engine/engine_fixture.h"

namespace {

using namespace testing_support;

// Each test starts after one frame, with the awake and start lines already taken out of the log by
// calls(), so it sees only what it causes itself.
class Invoke : public EngineTest {
 protected:
  void SetUp() override {
    scene("Ops", R"({"objects": [
      {"name": "Multi", "components": [{"type": "Probe"}, {"type": "Camera"}, {"type": "Recorder", "logUpdates": false}]},
      {"name": "Other", "components": [{"type": "Probe"}]}
    ]})");
    e().loadSceneNow("Ops");
    frames(1);
    calls();
  }
  // The object must exist and be active, as the result of find is dereferenced unchecked. A failed
  // ASSERT leaves only this helper, not the calling test.
  void send(const char* object, const char* op) { ASSERT_TRUE(e().sendMessage(*e().find(object), op)) << op; }
};

TEST_F(Invoke, OperationReachesEveryBehaviourOfTheObjectThatHasIt) {
  send("Multi", "ping");
  EXPECT_EQ(calls(), (Lines{"probe Multi ping", "rec Multi ping"}));
  EXPECT_FALSE(e().sendMessage(*e().find("Multi"), "no_such_op"));
  EXPECT_EQ(calls(), Lines{});
}

TEST_F(Invoke, DelayedInvocationRunsAfterExactly1_2SecondsOfGameTime) {
  send("Other", "ping_later");
  // 1.2 s at 60 frames a second are 72 frames; after 71 only about 1.183 s have passed.
  frames(71);
  EXPECT_EQ(calls(), Lines{});
  frames(1);  // 72 frames of 1/60 s
  EXPECT_EQ(calls(), (Lines{"probe Other ping"}));
  frames(120);
  EXPECT_EQ(calls(), Lines{});
}

TEST_F(Invoke, PendingInvocationsOfTheSameNameAllRun) {
  send("Other", "ping_later");
  send("Other", "ping_later");
  // The third call is sent at frame 30 and so is due at frame 102. The first two run at 72 (30 +
  // 42); the third is still waiting at 101 and runs one frame later.
  frames(30);
  send("Other", "ping_later");
  frames(42);
  EXPECT_EQ(calls(), (Lines{"probe Other ping", "probe Other ping"}));
  frames(29);
  EXPECT_EQ(calls(), Lines{});
  frames(1);
  EXPECT_EQ(calls(), (Lines{"probe Other ping"}));
}

TEST_F(Invoke, InvocationByNameOnAnObjectReachesAllItsBehaviours) {
  e().invoke(*e().find("Multi"), "ping", 0.5f);
  e().invoke(*e().find("Multi"), "ping", 0.5f);
  // 0.5 s are 30 frames. Each invocation reaches both behaviours before the next one begins, hence
  // the alternating lines.
  frames(30);
  EXPECT_EQ(calls(), (Lines{"probe Multi ping", "rec Multi ping", "probe Multi ping", "rec Multi ping"}));
}

TEST_F(Invoke, GameTimeScaleHoldsADelayedInvocation) {
  send("Other", "ping_later");
  // With a scale of 0 the 200 frames add no game time, so the full 72 frames are still needed
  // afterwards.
  e().time().timeScale = 0;
  frames(200);
  EXPECT_EQ(calls(), Lines{});
  e().time().timeScale = 1;
  frames(72);
  EXPECT_EQ(calls(), (Lines{"probe Other ping"}));
}

}  // namespace
