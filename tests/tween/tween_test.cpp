// The tween system driven by a real headless engine, frame by frame.
#include "tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/types.h"
#include "engine/engine.h"
#include "tests/support/probe.h"

namespace {

using tween::Ease;
using tween::Loop;

// Sixty frames make one second, so frame counts below read as time: 15 frames are 0.25 s.
constexpr double kFrame = 1.0 / 60;

// Members are built in order: the engine first, since the tween system and the ball are references
// obtained from it. The test steps time by hand, so results do not depend on the machine's speed.
struct TweenTest : ::testing::Test {
  eng::Engine e;
  tween::Tweens& tw = tween::tweens(e);
  eng::GameObject& ball = e.createObject("ball");

  TweenTest() {
    app::registerAllTypes(e.registry());
    testing_support::registerProbe(e.registry());
  }

  void frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) e.step(dt);
  }
  // A probe whose "ping" operation logs "probe NAME ping": a countable callback.
  eng::GameObject& listener(const char* name) {
    // Works only after the constructor has registered Probe, because the behaviour is added by its
    // name.
    eng::GameObject& o = e.createObject(name);
    o.add("Probe");
    return o;
  }
};

TEST(TweenEase, StandardCurveValues) {
  struct Row {
    Ease curve;
    float at[5];  // t = 0, 0.25, 0.5, 0.75, 1
  };
  // EaseOutQuad at 0.25, for example, is 1 − 0.75² = 0.4375. EaseOutBack and EaseOutElastic pass 1
  // before the end, so values must not be clamped to 0..1.
  const Row rows[] = {
      {Ease::Linear, {0, 0.25f, 0.5f, 0.75f, 1}},
      {Ease::EaseOutQuad, {0, 0.4375f, 0.75f, 0.9375f, 1}},
      {Ease::EaseOutSine, {0, 0.382683f, 0.707107f, 0.923880f, 1}},
      {Ease::EaseOutExpo, {0, 0.823223f, 0.968750f, 0.994476f, 1}},
      {Ease::EaseOutBack, {0, 0.817410f, 1.087697f, 1.064137f, 1}},
      {Ease::EaseOutBounce, {0, 0.472656f, 0.765625f, 0.972656f, 1}},
      {Ease::EaseOutElastic, {0, 0.911612f, 1.015625f, 1.005524f, 1}},
  };
  for (const Row& r : rows)
    for (int i = 0; i < 5; ++i) {
      float t = 0.25f * static_cast<float>(i);
      // The ends must be exact, so that a finished tween lands on its target; the inner values are
      // written to six decimals and get a tolerance to match.
      if (i == 0 || i == 4)
        EXPECT_EQ(tween::ease(r.curve, t), r.at[i]) << static_cast<int>(r.curve) << " at " << t;
      else
        EXPECT_NEAR(tween::ease(r.curve, t), r.at[i], 2e-6f) << static_cast<int>(r.curve) << " at " << t;
    }
}

TEST_F(TweenTest, RepeatedRequestKeepsOneTweenAndADifferentOneTakesOver) {
  const tween::Options linear1s{.time = 1, .ease = Ease::Linear};
  // The same request comes on every frame. Were each one to restart the tween from the current
  // position, x would only reach 6 − 6 × (59/60)^30, about 2.4, and not 3.
  for (int i = 0; i < 30; ++i) {
    tw.moveTo(ball, {.x = 6}, linear1s);
    frames(1);
  }
  EXPECT_NEAR(ball.position().x, 3, 1e-4);  // not restarted: half-way after half the time
  EXPECT_EQ(tw.running(), 1u);

  tw.moveTo(ball, {.x = 0}, linear1s);
  frames(30);
  EXPECT_NEAR(ball.position().x, 1.5, 1e-4);  // from where it was, towards the new target
  EXPECT_EQ(tw.running(), 1u);
}

TEST_F(TweenTest, LoopingTweenCallsBackAtEveryLegAndCarriesOvershoot) {
  struct Case {
    Loop loop;
    float xAfter03s;  // legs of 0.25 s, frames of 0.1 s: the third frame runs 0.05 s into the second leg
  };
  // 0.05 s is a fifth of a leg. Loop starts again from 0 and stands at 0.2; PingPong comes back
  // from 1 and stands at 0.8. Dropping the overshoot would leave them at the leg's start, 0 or 1.
  for (Case c : {Case{Loop::Loop, 0.2f}, Case{Loop::PingPong, 0.8f}}) {
    // A new engine for each case hides the fixture's, so the ping count starts from an empty log.
    eng::Engine e;
    app::registerAllTypes(e.registry());
    testing_support::registerProbe(e.registry());
    eng::GameObject& o = e.createObject("o");
    eng::GameObject& l = e.createObject("listener");
    l.add("Probe");
    tween::tweens(e).moveTo(
        o, {.x = 1}, {.time = 0.25f, .ease = Ease::Linear, .loop = c.loop, .callbackTarget = &l, .callback = "ping"});
    for (int i = 0; i < 3; ++i) e.step(0.1);
    EXPECT_NEAR(o.position().x, c.xAfter03s, 1e-4) << static_cast<int>(c.loop);
    for (int i = 0; i < 7; ++i) e.step(0.1);
    EXPECT_EQ(e.log().count("probe listener ping"), 4u) << static_cast<int>(c.loop);  // 1 s: four legs
    EXPECT_TRUE(tween::tweens(e).isTweening(o));
  }
}

TEST_F(TweenTest, PingPongReturnRunsTheCurveMirroredInTime) {
  tw.scaleTo(ball, {.x = 3}, {.time = 1, .ease = Ease::EaseOutQuad, .loop = Loop::PingPong});
  // 75 frames are 1.25 s. The mirrored return gives 2.875, the forward curve 2.125, far outside
  // the tolerance.
  frames(75);  // a quarter into the way back
  // Mirrored: at 1 + easeOutQuad(0.75) × 2; a forward curve back would give 1 + (1 − 0.4375) × 2.
  EXPECT_NEAR(ball.localScale().x, 1 + 0.9375f * 2, 1e-3);
  EXPECT_EQ(ball.localScale().y, 1);
}

TEST_F(TweenTest, StartsFromTheValueAfterItsDelayAndChangesOnlyTheGivenAxes) {
  tw.moveTo(ball, {.x = 3}, {.time = 1, .delay = 0.5f, .ease = Ease::Linear});
  frames(15);
  ball.setPosition({1, 0, 0});  // moved by something else while the tween waits
  // The first 15 frames use up the rest of the delay, the other 30 run half of the tween.
  frames(15 + 30);
  ball.setPosition({ball.position().x, 5, 0});
  frames(1);
  // 31 frames have run from x = 1 towards 3, giving about 2.033. A start taken at the request,
  // when x was 0, would give 1.55.
  EXPECT_NEAR(ball.position().x, 1 + 2 * 31.0 / 60, 1e-4);
  EXPECT_EQ(ball.position().y, 5);
}

TEST_F(TweenTest, SpeedSetsTheDurationAndWinsOverTime) {
  // 90 degrees at 45 per second take 2 s; if `time` won, the turn would be over after 6 frames.
  tw.rotateTo(ball, {.z = -90}, {.time = 0.1f, .speed = 45, .ease = Ease::Linear});
  frames(60);
  EXPECT_NEAR(ball.localEulerAngles().z, -45, 1e-3);
  frames(60);
  EXPECT_EQ(ball.localEulerAngles().z, -90);  // as stored, not wrapped to 270
  EXPECT_FALSE(tw.isTweening(ball));
}

TEST_F(TweenTest, SpeedOnZeroDistanceFinishesAtOnce) {
  eng::GameObject& l = listener("listener");
  ball.setPosition({2, 1, 0});
  // The ball already stands on the target, so distance over speed gives a leg of no length.
  // PingPong is the hard case: legs without length could repeat forever within one frame.
  for (Loop loop : {Loop::None, Loop::PingPong}) {
    tw.moveTo(ball, {.x = 2, .y = 1}, {.speed = 3, .loop = loop, .callbackTarget = &l, .callback = "ping"});
    frames(1);
    EXPECT_FALSE(tw.isTweening(ball)) << static_cast<int>(loop);
  }
  // Extra frames give a loop that wrongly lives on the chance to ping again.
  frames(10);
  EXPECT_EQ(e.log().count("probe listener ping"), 2u);  // once each, no endless loop
  EXPECT_EQ(ball.position().x, 2);
  EXPECT_EQ(ball.position().y, 1);
}

TEST_F(TweenTest, TimeScaleZeroHoldsTweensAndDelays) {
  tw.moveTo(ball, {.x = 1}, {.time = 1, .ease = Ease::Linear});
  frames(30);
  e.time().timeScale = 0;
  // Created and tweened while time stands still, so neither its delay nor its tween may advance in
  // the 120 frames.
  eng::GameObject& late = e.createObject("late");
  tw.scaleTo(late, {.x = 2}, {.time = 1, .delay = 0.1f, .ease = Ease::Linear});
  frames(120);
  EXPECT_NEAR(ball.position().x, 0.5, 1e-4);
  EXPECT_EQ(late.localScale().x, 1);
  e.time().timeScale = 1;
  frames(30);
  EXPECT_EQ(ball.position().x, 1);
  EXPECT_FALSE(tw.isTweening(ball));
  // Of the 0.5 s since time resumed, 0.1 s went to the delay, so 0.4 of the way from 1 to 2 is
  // done.
  EXPECT_NEAR(late.localScale().x, 1.4, 1e-4);  // its delay ran only once time moved again
}

TEST_F(TweenTest, PauseResumeStopAndDestroyActOnAllTweensOfAnObject) {
  tw.moveTo(ball, {.x = 1}, {.time = 1, .ease = Ease::Linear});
  tw.scaleTo(ball, {.x = 2}, {.time = 1, .ease = Ease::Linear});
  eng::GameObject& other = e.createObject("other");
  // Runs for 10 s as a control: stopping the ball's tweens must leave this one counted as running.
  tw.moveTo(other, {.x = 1}, {.time = 10});
  frames(30);
  tw.pause(ball);
  frames(30);
  EXPECT_NEAR(ball.position().x, 0.5, 1e-4);
  EXPECT_NEAR(ball.localScale().x, 1.5, 1e-4);
  tw.resume(ball);
  frames(15);
  EXPECT_NEAR(ball.position().x, 0.75, 1e-4);
  tw.stop(ball);
  frames(15);
  EXPECT_NEAR(ball.position().x, 0.75, 1e-4);
  EXPECT_FALSE(tw.isTweening(ball));
  EXPECT_EQ(tw.running(), 1u);

  // The count is read one frame later, as destruction comes at the end of the frame.
  e.destroy(other);
  frames(1);
  EXPECT_EQ(tw.running(), 0u);
}

TEST_F(TweenTest, ShakeFadesAndEndsAtItsStart) {
  ball.setPosition({1, 2, 3});
  tw.shakePosition(ball, {0.5f, 0.2f, 0}, {.time = 1});
  bool moved = false;
  // Stops at frame 59, because the 60th ends the shake and is checked on its own for an exact
  // return.
  for (int i = 1; i < 60; ++i) {
    frames(1);
    // The allowed offset shrinks in a straight line: at frame 30 it is half, 0.25 in x and 0.1 in
    // y.
    float fade = 1 - static_cast<float>(i) / 60;
    eng::Vec3 d = ball.position() - eng::Vec3{1, 2, 3};
    EXPECT_LE(std::fabs(d.x), 0.5f * fade + 1e-4f) << i;
    EXPECT_LE(std::fabs(d.y), 0.2f * fade + 1e-4f) << i;
    EXPECT_EQ(d.z, 0);
    // A shake that never moved would pass every limit above, so at least one frame must show an
    // offset.
    moved = moved || d.x != 0;
  }
  frames(1);
  EXPECT_TRUE(moved);
  EXPECT_EQ(ball.position(), (eng::Vec3{1, 2, 3}));
  EXPECT_FALSE(tw.isTweening(ball));
}

// Something else moves the object (a drag, physics, a pause): the tween goes
// on from there instead of jumping back onto its own path.
TEST_F(TweenTest, MoveGoesOnFromWhereSomethingElsePutTheObject) {
  // The third way repeats the request after the push, which must neither start a second leg nor
  // add a second ping.
  enum class How { WhileRunning, WhilePaused, WhilePausedThenSameRequest };
  for (How how : {How::WhileRunning, How::WhilePaused, How::WhilePausedThenSameRequest}) {
    eng::Engine e;
    app::registerAllTypes(e.registry());
    testing_support::registerProbe(e.registry());
    auto& tw = tween::tweens(e);
    eng::GameObject& fish = e.createObject("fish");
    eng::GameObject& l = e.createObject("listener");
    l.add("Probe");
    const tween::Options leg{.speed = 1, .ease = Ease::Linear, .callbackTarget = &l, .callback = "ping"};
    tw.moveTo(fish, {.x = 4, .y = 0}, leg);
    for (int i = 0; i < 60; ++i) e.step(kFrame);
    ASSERT_NEAR(fish.position().x, 1, 1e-3);
    if (how != How::WhileRunning) tw.pause(fish);
    fish.setPosition({3, 0.5f, 0});
    if (how != How::WhileRunning) {
      // A frame passes while paused, so the new position has to outlast a step in which the tween
      // does not move the object.
      e.step(kFrame);
      tw.resume(fish);
    }
    if (how == How::WhilePausedThenSameRequest) tw.moveTo(fish, {.x = 4, .y = 0}, leg);  // dropped, the old leg goes on
    e.step(kFrame);
    eng::Vec3 p = fish.position();
    // From (3, 0.5) to (4, 0) is about 1.118 units. The speed holds for the new path, so one frame
    // covers 1/60 of a unit, to the right and down.
    EXPECT_NEAR(eng::distance(p, {3, 0.5f, 0}), 1.0 / 60, 1e-4) << static_cast<int>(how);  // one step at speed 1
    EXPECT_GT(p.x, 3) << static_cast<int>(how);
    EXPECT_LT(p.y, 0.5f) << static_cast<int>(how);
    for (int i = 0; i < 70; ++i) e.step(kFrame);  // 1.12 units left at speed 1
    EXPECT_EQ(fish.position(), (eng::Vec3{4, 0, 0})) << static_cast<int>(how);
    EXPECT_EQ(e.log().count("probe listener ping"), 1u) << static_cast<int>(how);
  }
}

TEST_F(TweenTest, TimedLegKeepsItsEndAndALoopCarriesTheMoveAlong) {
  tw.moveTo(ball, {.x = 2}, {.time = 1, .ease = Ease::EaseOutQuad});
  eng::GameObject& swing = e.createObject("swing");
  tw.moveTo(swing, {.x = 1}, {.time = 0.5f, .ease = Ease::Linear, .loop = Loop::PingPong});
  frames(15);
  // A quarter of the time is gone, and the ball is put further from its target than it began. With
  // a set time the end stays fixed, so the remaining 45 frames must cover all 3 units.
  ball.setPosition({-1, 0, 0});
  // The swing is halfway through its first leg, so both ends of its path move by 10: it now runs
  // between 10 and 11.
  swing.setPosition({swing.position().x + 10, 0, 0});
  frames(1);
  EXPECT_LT(ball.position().x, -0.8f);  // no jump back onto the old path (that would be near 0.9)
  // Makes 60 frames in all: the ball's full second, and two legs of 0.5 s for the swing.
  frames(44);
  EXPECT_EQ(ball.position().x, 2);  // still there on time
  EXPECT_FALSE(tw.isTweening(ball));
  EXPECT_NEAR(swing.position().x, 10, 1e-3);  // back at its start, carried along by 10
  frames(15);
  EXPECT_NEAR(swing.position().x, 10.5, 1e-3);
  frames(15);
  EXPECT_NEAR(swing.position().x, 11, 1e-3);
}

}  // namespace
