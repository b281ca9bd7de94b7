// Lifecycle order: awake and enable at once, start before the next frame
// step, disable and destroy at the end of the frame.
#include <algorithm>

#include "tests/engine/engine_fixture.h"

namespace {

using namespace testing_support;

class Lifecycle : public EngineTest {};

TEST_F(Lifecycle, SceneFileObjectsAwakeAtLoadStartBeforeFirstStepAndDieAtFrameEnd) {
  scene("Order", R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder"}, {"type": "Recorder", "label": "A2"}]},
    {"name": "Off", "active": false, "components": [{"type": "Recorder"}]},
    {"name": "Idle", "components": [{"type": "Recorder", "enabled": false}]},
    {"name": "B", "components": [{"type": "Recorder"}]}
  ]})");
  e().loadSceneNow("Order");
  EXPECT_EQ(calls(), (Lines{"rec A awake", "rec A enable", "rec A2 awake", "rec A2 enable", "rec Idle awake",
                            "rec B awake", "rec B enable"}));

  frames(1);
  EXPECT_EQ(calls(), (Lines{"rec A start", "rec A2 start", "rec B start", "rec A update", "rec A2 update",
                            "rec B update"}));

  // Activation wakes the object at once; its start waits for the next frame.
  e().findAny("Off")->setActive(true);
  EXPECT_EQ(calls(), (Lines{"rec Off awake", "rec Off enable"}));

  // Destroyed during the frame (by B's step): gone at its end, after every step.
  rec("B").onUpdate = [&](Recorder&) {
    if (eng::GameObject* a = e().find("A")) e().destroy(*a);
  };
  frames(1);
  EXPECT_EQ(calls(), (Lines{"rec Off start", "rec A update", "rec A2 update", "rec Off update", "rec B update",
                            "rec A disable", "rec A destroy", "rec A2 disable", "rec A2 destroy"}));
  EXPECT_EQ(e().findAny("A"), nullptr);
}

TEST_F(Lifecycle, ComponentAddedAtRunTimeAwakesAtOnceAndStartsBeforeTheNextFrameStep) {
  scene("Add", R"({"objects": [
    {"name": "Adder", "components": [{"type": "Recorder"}]},
    {"name": "Host", "components": [{"type": "Recorder"}]}
  ]})");
  e().loadSceneNow("Add");
  frames(1);
  calls();

  bool added = false;
  rec("Adder").onUpdate = [&](Recorder&) {
    if (added) return;
    added = true;
    ASSERT_NE(e().find("Host")->add<Recorder>("Recorder"), nullptr);
    EXPECT_EQ(calls(), (Lines{"rec Adder update", "rec Host awake", "rec Host enable"}));
  };
  frames(1);
  EXPECT_EQ(calls(), (Lines{"rec Host update"}));  // the newcomer is not stepped before its start

  frames(1);
  EXPECT_EQ(calls(), (Lines{"rec Host start", "rec Adder update", "rec Host update", "rec Host update"}));

  // Added between frames (as a script or a callback would): same contract.
  e().find("Adder")->add("Recorder");
  EXPECT_EQ(calls(), (Lines{"rec Adder awake", "rec Adder enable"}));
  frames(1);
  EXPECT_EQ(calls(), (Lines{"rec Adder start", "rec Adder update", "rec Host update", "rec Host update",
                            "rec Adder update"}));
}

// Frame passes visit only the types with hooks of their own: hooks that come
// through a base class, or that a type keeps private, must still run.
struct Stepped : eng::Behaviour {
  int updates = 0, fixedSteps = 0;
  void update() override { ++updates; }
  void fixedUpdate() override { ++fixedSteps; }
};
struct SteppedThroughItsBase : Stepped {};
class SteppedPrivately : public eng::Behaviour {
 public:
  int updates = 0, fixedSteps = 0;

 private:
  void update() override { ++updates; }
  void fixedUpdate() override { ++fixedSteps; }
};

TEST_F(Lifecycle, FrameAndFixedStepsReachHooksDeclaredInABaseOrPrivately) {
  e().registry().add<SteppedThroughItsBase>("SteppedThroughItsBase");
  e().registry().add<SteppedPrivately>("SteppedPrivately", [] { return std::make_unique<SteppedPrivately>(); });
  auto* inherited = e().createObject("a").add<SteppedThroughItsBase>("SteppedThroughItsBase");
  auto* hidden = e().createObject("b").add<SteppedPrivately>("SteppedPrivately");
  ASSERT_TRUE(inherited && hidden);
  frames(3);  // 0.05 s: three frame steps, two fixed steps after their start
  EXPECT_EQ(inherited->updates, 3);
  EXPECT_EQ(inherited->fixedSteps, 2);
  EXPECT_EQ(hidden->updates, 3);
  EXPECT_EQ(hidden->fixedSteps, 2);
}

struct SelfDestroyCase {
  const char* name;
  bool wholeObject;
};

class DestroyInOwnHandler : public EngineTest, public ::testing::WithParamInterface<SelfDestroyCase> {};

TEST_P(DestroyInOwnHandler, HandlerRunsToItsEndAndTheDestructionComesAtFrameEnd) {
  scene("Self", R"({"objects": [
    {"name": "Doomed", "components": [{"type": "Recorder"}]},
    {"name": "Later", "components": [{"type": "Recorder"}]}
  ]})");
  e().loadSceneNow("Self");
  frames(1);
  calls();

  bool whole = GetParam().wholeObject;
  rec("Doomed").onUpdate = [&, whole](Recorder& self) {
    if (whole) e().destroy(self.object());
    else e().destroy(self);
    // Still a live behaviour until the frame ends: touch its state and its object.
    self.calls += 1;
    self.say("handler end " + std::to_string(self.calls) + " on " + self.object().name());
  };
  frames(1);
  EXPECT_EQ(calls(), (Lines{"rec Doomed update", "rec Doomed handler end 1 on Doomed", "rec Later update",
                            "rec Doomed disable", "rec Doomed destroy"}));
  EXPECT_EQ(e().findAny("Doomed") != nullptr, !whole);
  frames(1);
  EXPECT_EQ(calls(), (Lines{"rec Later update"}));
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, DestroyInOwnHandler,
                         ::testing::Values(SelfDestroyCase{"Component", false}, SelfDestroyCase{"Object", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lifecycle, OperationThatDestroysItsObjectFinishesBeforeTheObjectGoes) {
  e().loadSceneNow("Runtime_Test");
  calls();
  ASSERT_TRUE(e().sendMessage(*e().find("Child"), "destroy_self"));
  EXPECT_EQ(calls(), (Lines{"probe Child destroy requested"}));
  frames(1);
  EXPECT_EQ(calls(), (Lines{"probe Keeper start", "probe Switch start", "probe Child disable", "probe Child destroy"}));
}

TEST_F(Lifecycle, DestroyingAParentTakesChildrenMadeBeforeIt) {
  // The child exists before its parent: freeing must not depend on creation order.
  eng::GameObject& child = e().createObject("Child");
  eng::GameObject& parent = e().createObject("Parent");
  child.setParent(&parent);
  child.add("Recorder");
  parent.add("Recorder");
  calls();
  e().destroy(parent);
  frames(1);
  Lines got = calls();
  EXPECT_NE(std::find(got.begin(), got.end(), "rec Child destroy"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "rec Parent destroy"), got.end());
  EXPECT_EQ(e().findAny("Child"), nullptr);
  EXPECT_EQ(e().findAny("Parent"), nullptr);
}

}  // namespace
