// Timed routines: game-time waits follow the time scale, real-time waits do
// not; a routine ends with its object's activity.
#include "tests/engine/engine_fixture.h"

namespace {

using namespace testing_support;

// The Recorder comes in as a plain pointer, which the coroutine keeps across the wait without
// owning it, so the object must still exist when the wait ends.
eng::Routine waitGame(Recorder* self, double s) {
  co_await eng::WaitSeconds(s);
  self->say("game wait over");
}

eng::Routine waitReal(Recorder* self, double s) {
  co_await eng::WaitRealtime(s);
  self->say("real wait over");
}

class Routines : public EngineTest {
 protected:
  void SetUp() override {
    scene("Waits", R"({"objects": [{"name": "W", "components": [{"type": "Recorder", "logUpdates": false}]}]})");
    e().loadSceneNow("Waits");
    frames(1);
    // Drains the lines logged while loading, so later exact comparisons see routine output alone.
    calls();
  }
};

TEST_F(Routines, AtTimeScaleZeroGameTimeWaitHoldsAndRealTimeWaitRunsOn) {
  Recorder& w = rec("W");
  w.startRoutine(waitGame(&w, 1.0));
  w.startRoutine(waitReal(&w, 1.0));
  e().time().timeScale = 0;
  // The 1.0 s wait ends on the 60th frame, so 59 frames stop one short of it.
  frames(59);
  EXPECT_EQ(calls(), Lines{});
  frames(1);
  EXPECT_EQ(calls(), (Lines{"rec W real wait over"}));
  frames(600);
  EXPECT_EQ(calls(), Lines{});

  e().time().timeScale = 1;
  frames(59);
  EXPECT_EQ(calls(), Lines{});
  frames(1);
  EXPECT_EQ(calls(), (Lines{"rec W game wait over"}));
}

TEST_F(Routines, RoutineThatDeactivatesItsOwnObjectFinishesItsStepAndEnds) {
  Recorder& w = rec("W");
  // The Recorder is a parameter, not a capture: parameters are copied into the coroutine, while
  // this temporary lambda is gone before the first resume.
  w.startRoutine([](Recorder* self) -> eng::Routine {
    co_await eng::WaitSeconds(0.1);
    self->object().setActive(false);  // stops this very routine
    self->say("step finished");
    co_await eng::WaitSeconds(0.1);
    self->say("resumed after stop");
  }(&w));
  frames(12);
  EXPECT_EQ(calls(), (Lines{"rec W disable", "rec W step finished"}));
  w.object().setActive(true);
  // Long enough for the second 0.1 s wait to run out if reactivating had revived the routine.
  frames(30);
  EXPECT_EQ(calls(), (Lines{"rec W enable"}));
}

}  // namespace
