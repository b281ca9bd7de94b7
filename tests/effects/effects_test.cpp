// The decoration behaviours on a real headless engine, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/types.h"
#include "effects/slide_effect.h"
#include "engine/engine.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"
#include <nlohmann/json.hpp>

namespace {

// The tests count in frames of this length, so 30 of them are half a second.
constexpr double kFrame = 1.0 / 60;

struct EffectsTest : ::testing::Test {
  // The test framework builds a new fixture for each test, so objects, tweens and log lines never
  // carry over from one to the next.
  eng::Engine e;
  // Types are looked up by name, both in scenes and by add(), so they are registered before any
  // test body runs.
  EffectsTest() { app::registerAllTypes(e.registry()); }

  void frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) e.step(dt);
  }
  eng::GameObject& make(const char* name, eng::Vec3 position = {}) {
    eng::GameObject& o = e.createObject(name);
    o.setPosition(position);
    return o;
  }
  // Counts the tweens of the whole engine, not of one object, so a test that expects 1 must have
  // nothing else moving.
  size_t tweensRunning() { return tween::tweens(e).running(); }
};

// Compares each axis by itself, so a failure tells which one is off. Positions and angles come out
// of float sums, hence the tolerance.
void expectNear(eng::Vec3 got, eng::Vec3 want, const std::string& what, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol) << what << " x";
  EXPECT_NEAR(got.y, want.y, tol) << what << " y";
  EXPECT_NEAR(got.z, want.z, tol) << what << " z";
}

TEST_F(EffectsTest, EveryDecorationIsRegisteredWithItsSettingsAndOperations) {
  struct Type {
    const char* name;
    std::vector<const char*> settings;
    std::vector<const char*> ops;
  };
  const Type types[] = {
      {"ButtonJellyEffect", {}, {"scaleeffect"}},
      {"CandyJellyEffect", {}, {}},
      {"ScaleBtnEffect", {}, {}},
      {"ArrowEffect", {}, {}},
      {"ButtonEffect", {}, {}},
      {"LoopRotate", {}, {}},
      {"Rotation", {}, {}},
      {"HypoArrowEffect", {}, {}},
      {"LineArrowEffect", {}, {}},
      {"DownArrowEffect", {}, {}},
      {"LeftArrowEffect", {}, {}},
      {"BlinkEffect", {"time"}, {}},
      {"SlideEffect", {"angle", "time", "speed", "axis"}, {"rotateDone"}},
      {"ScrollScript", {"speed", "direction"}, {}},
      {"ScaleIcons", {}, {}},
      {"SmoothFollow2D", {"velocity", "target"}, {}},
      {"bgScrollling", {"speed", "savedOffset"}, {}},
      {"test_1", {"waterLevel", "floatHeight", "buoyancyCentreOffset", "bounceDamp"}, {}},
  };
  for (const Type& t : types) {
    const eng::TypeInfo* info = e.registry().find(t.name);
    // Stops the test here, since the pointer is used right below.
    ASSERT_NE(info, nullptr) << t.name;
    // The sizes are compared as well as the names, so a setting added to a type fails this test
    // until the table lists it too.
    EXPECT_EQ(info->settings.size(), t.settings.size()) << t.name;
    for (const char* s : t.settings) EXPECT_TRUE(info->settings.count(s)) << t.name << "." << s;
    EXPECT_EQ(info->ops.size(), t.ops.size()) << t.name;
    for (const char* op : t.ops) EXPECT_TRUE(info->ops.count(op)) << t.name << "." << op;
  }
}

// The ping-pong members of the tween table: at the end of the first leg the
// object is at the target, at the end of the second it is back where it started.
TEST_F(EffectsTest, PingPongDecorationsSwingBetweenStartAndTarget) {
  struct Row {
    const char* type;
    // Seconds from the start to the target. Where it is written as a division it is a distance
    // over a speed: ButtonEffect turns the 10 degrees from 5 to -5 at 45 a second, about 0.22 s.
    double legSeconds;
    eng::Vec3 startRot;         // after the effect's own first turn
    eng::Vec3 pos, scale, rot;  // at the end of the first leg
  };
  // The depth of 2 in both position and scale is there to show what happens to z: the scaling
  // effects leave it at 2, while the moving ones take it to 0.
  const eng::Vec3 p0{1, 2, 2}, s0{1, 1, 2}, r0{};
  const Row rows[] = {
      {"CandyJellyEffect", 1.0, r0, p0, {0.85f, 1.03f, 2}, r0},
      {"ScaleBtnEffect", 0.5, r0, p0, {1.1f, 1.1f, 2}, r0},
      {"ArrowEffect", 0.02 / 0.1, r0, p0, {0.98f, 1, 2}, r0},
      {"ButtonEffect", 10.0 / 45, {0, 0, 5}, p0, s0, {0, 0, -5}},
      // Move targets have depth 0: an arrow at depth 2 also swings in depth.
      {"HypoArrowEffect", 0.5, r0, {0.8f, 1.8f, 0}, s0, r0},
      {"LineArrowEffect", 0.5, r0, {0.8f, 2, 0}, s0, r0},
      {"DownArrowEffect", 0.5, r0, {1, 1.8f, 0}, s0, r0},
      {"LeftArrowEffect", 0.5, r0, {1.2f, 2, 0}, s0, r0},
  };
  for (const Row& r : rows) {
    // A new engine for each row hides the fixture's, so that the count of running tweens at the
    // end is about this one effect.
    eng::Engine e;
    app::registerAllTypes(e.registry());
    eng::GameObject& o = e.createObject("deco");
    o.setPosition(p0);
    o.setLocalScale(s0);
    ASSERT_NE(o.add(r.type), nullptr) << r.type;
    // Whole frames that end exactly on the leg's end.
    int n = static_cast<int>(std::ceil(r.legSeconds * 60));
    // ButtonEffect's leg is 13.3 frames of a sixtieth, so it gets 14 slightly shorter ones. With
    // the usual step the check would fall a part of a frame beside the turning point, and the
    // values would be off.
    double dt = r.legSeconds / n;
    for (int i = 0; i < n; ++i) e.step(dt);
    std::string at = std::string(r.type) + " at the leg's end";
    expectNear(o.position(), r.pos, at);
    expectNear(o.localScale(), r.scale, at);
    expectNear(o.localEulerAngles(), r.rot, at);
    // The way back takes as long as the way there, so the same number of frames ends on the start.
    for (int i = 0; i < n; ++i) e.step(dt);
    std::string back = std::string(r.type) + " back";
    expectNear(o.position(), p0, back);
    expectNear(o.localScale(), s0, back);
    expectNear(o.localEulerAngles(), r.startRot, back);
    // Still one tween after a full swing: it goes on by itself, and no second one was piled on
    // top.
    EXPECT_EQ(tween::tweens(e).running(), 1u) << r.type;
  }
}

TEST_F(EffectsTest, ButtonJellyAddedTwiceKeepsOneWobbleRestartedFromItsScale) {
  // The two shapes the wobble goes between. Each swing lasts 42 frames and its end asks for the
  // other shape.
  const eng::Vec3 squashX{0.9f, 1, 1}, squashY{1, 0.9f, 1};
  eng::GameObject& next = make("next");
  next.add("ButtonJellyEffect");
  frames(42);  // 0.7 s: the first squash, whose callback hands over to the second request
  expectNear(next.localScale(), squashX, "first squash");
  frames(42);
  expectNear(next.localScale(), squashY, "second squash");
  // 126 frames end on squashX again, and 11 more leave the wobble on its way to squashY. The
  // second add therefore finds a scale that is neither shape.
  frames(42 + 11);

  eng::Vec3 before = next.localScale();
  next.add("ButtonJellyEffect");
  frames(1);
  // One frame is 1/42 of the swing. The elastic curve is steep there, so this first frame tells a
  // start from the present scale apart from one that begins anywhere else.
  float k = tween::ease(tween::Ease::EaseOutElastic, 1.0f / 42);
  expectNear(next.localScale(), before + (squashX - before) * k, "restarted from the scale it had");
  // With the frame before, this makes the full 42 of a swing counted from the second add.
  frames(41);
  expectNear(next.localScale(), squashX, "restarted squash");
  // Both behaviours answer the callback; the second identical request is dropped.
  EXPECT_EQ(tweensRunning(), 1u);
  frames(42);
  expectNear(next.localScale(), squashY, "wobble after the restart");
  frames(42);
  expectNear(next.localScale(), squashX, "wobble after the restart");
}

TEST_F(EffectsTest, LoopRotateTurnsThreeTimesIn24SecondsAndStartsAgain) {
  eng::GameObject& wheel = make("wheel");
  wheel.add("LoopRotate");
  // Three turns are 1080 degrees in 1440 frames, 0.75 a frame, so half the time gives -540. The
  // angle is read back as it was set, not folded into 0 to 360.
  frames(720);
  EXPECT_NEAR(wheel.localEulerAngles().z, -540, 1e-2);
  frames(719);
  // Frame 1439, the last before the loop closes: one step of 0.75 short of three turns.
  EXPECT_NEAR(wheel.localEulerAngles().z, -1080 + 0.75, 1e-2);
  frames(1);
  EXPECT_NEAR(wheel.localEulerAngles().z, 0, 1e-2);  // back at its start angle
  frames(720);
  // The second round has to match the first at its middle, so nothing has been added up from the
  // round before.
  EXPECT_NEAR(wheel.localEulerAngles().z, -540, 1e-2);
}

TEST_F(EffectsTest, RotationStopsAtMinus15000Degrees) {
  eng::GameObject& wheel = make("wheel");
  wheel.add("Rotation");
  frames(60);
  EXPECT_NEAR(wheel.localEulerAngles().z, 5 - 20, 1e-3);  // turned by 5 first, then 20 degrees a second
  // From 5 down to -15000 at 20 a second is 750.25 s, or 45015 frames. This stops one short of it,
  // where a third of a degree is still to go.
  frames(45015 - 60 - 1);                                 // 15005 degrees take 750.25 s
  EXPECT_GT(wheel.localEulerAngles().z, -15000);
  EXPECT_TRUE(tween::tweens(e).isTweening(wheel));
  frames(1);
  // Compared exactly, unlike the angles on the way: the last step has to set the target itself and
  // not the sum of many small steps.
  EXPECT_EQ(wheel.localEulerAngles().z, -15000);
  frames(120);
  EXPECT_EQ(wheel.localEulerAngles().z, -15000);
  EXPECT_FALSE(tween::tweens(e).isTweening(wheel));
}

TEST_F(EffectsTest, BlinkEffectAlternatesInvisibleAndVisibleForRandomTimes) {
  eng::GameObject& star = make("star");
  auto* sprite = star.add<s2d::Sprite>("Sprite");
  auto* blink = star.add("BlinkEffect");
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(blink, nullptr);
  // The blinking begins with the invisible phase, and its first frame already shows it.
  frames(1);
  EXPECT_EQ(sprite->color, (eng::Color{1, 1, 1, 0}));
  int flips = 0;
  // Starts at 0, the alpha just checked, so that the first pass of the loop counts a flip only if
  // there was one.
  float last = 0;
  for (int i = 0; i < 600; ++i) {
    frames(1);
    if (sprite->color.a != last) ++flips;
    last = sprite->color.a;
    EXPECT_TRUE(last == 0 || last == 1);
  }
  EXPECT_GT(flips, 4);  // ten seconds of phases up to a second long
  // Off and on again with no frame between. The blinking must end with the first of these and not
  // begin anew with the second.
  star.setActive(false);
  star.setActive(true);
  float held = sprite->color.a;
  frames(300);
  EXPECT_EQ(sprite->color.a, held);  // deactivation ended it
}

TEST_F(EffectsTest, SlideEffectTurnsAfterHalfASecondThenRemovesItself) {
  eng::GameObject& door = make("door");
  auto* slide = door.add<fx::SlideEffect>("SlideEffect");
  ASSERT_NE(slide, nullptr);
  // Adding the component turns nothing by itself: slideEffect() makes the routine and
  // startRoutine() sets it going.
  slide->startRoutine(slide->slideEffect(45, 1, 90, "y"));
  // Asked of the engine and not of one door, so it can still be read once the component has
  // removed itself.
  EXPECT_FALSE(fx::SlideEffect::isSlideEffectDone(door.engine()));
  frames(29);
  EXPECT_EQ(door.localEulerAngles().y, 0);
  // The 30th frame completes the half second of waiting and already turns the door.
  frames(1);
  EXPECT_GT(door.localEulerAngles().y, 0);
  // A frame turns 1.5 degrees, so 30 make 45. The frame before has turned the door too, so an
  // exact 45 shows that the turn stops at its angle instead of running past it.
  frames(30);  // 45 degrees at 90 a second
  EXPECT_EQ(door.localEulerAngles().y, 45);
  EXPECT_TRUE(fx::SlideEffect::isSlideEffectDone(door.engine()));
  // Done comes first and removal later: the component is still there when the turn ends and is
  // gone half a second after it.
  EXPECT_NE(door.get("SlideEffect"), nullptr);
  frames(30);
  EXPECT_EQ(door.get("SlideEffect"), nullptr);
  // Only the component goes; its object stays.
  EXPECT_NE(e.find("door"), nullptr);

  auto* bad = door.add<fx::SlideEffect>("SlideEffect");
  bad->startRoutine(bad->slideEffect(45, 1, 90, "w"));
  // Longer than the half second of waiting, so the message is there even if the axis is looked at
  // only when the turn begins.
  frames(31);
  EXPECT_TRUE(e.log().contains("SlideEffect on 'door': no axis named 'w'"));
}

// The cloud gives no settings and so shows the defaults. Turned by 90, its own -x points down in
// the world, hence 3 a second along -y. The wave moves by speed times direction on each axis: 1 ×
// 1 and 2 × 0.5, one unit a second both ways from (1, 1).
constexpr const char* kScrollScene = R"({
  "objects": [
    { "name": "cloud", "rotation": 90, "components": [ { "type": "ScrollScript" } ] },
    { "name": "wave", "position": [1, 1, 0],
      "components": [ { "type": "ScrollScript", "speed": [1, 2], "direction": [1, 0.5] } ] }
  ]
})";

TEST_F(EffectsTest, ScrollScriptDriftsAlongItsOwnAxes) {
  e.loadSceneFromJson("Scroll", nlohmann::json::parse(kScrollScene), "test");
  frames(60);
  expectNear(e.find("cloud")->position(), {0, -3, 0}, "cloud: 3 a second towards its own -x");
  expectNear(e.find("wave")->position(), {2, 2, 0}, "wave");
}

// The orthographic size is half the height of the view, so 3.2 makes it 6.4 units high. The spare
// camera has a follower without a target, and the icons serve the ScaleIcons test.
constexpr const char* kCameraScene = R"({
  "objects": [
    { "name": "Main Camera", "position": [0, 0, -10],
      "components": [ { "type": "Camera", "orthographicSize": 3.2 }, { "type": "SmoothFollow2D", "target": "fish" } ] },
    { "name": "Spare Camera", "position": [7, 1, -10],
      "components": [ { "type": "Camera", "main": false }, { "type": "SmoothFollow2D" } ] },
    { "name": "fish", "position": [3, -2, 0] },
    { "name": "icons", "position": [0, 1, 0], "components": [ { "type": "ScaleIcons" } ] }
  ]
})";

TEST_F(EffectsTest, SmoothFollow2DKeepsItsTargetAtTheMiddleAndLowerThird) {
  e.loadSceneFromJson("Follow", nlohmann::json::parse(kCameraScene), "test");
  frames(1);
  eng::GameObject& camera = *e.find("Main Camera");
  // Middle of the view, 30 % up from its bottom: 0.2 of the 6.4-unit view below the centre.
  expectNear(camera.position(), {3, -2 + 0.2f * 6.4f, -10}, "follows", 1e-3f);
  e.find("fish")->setPosition({5, -1, 0});
  // A single frame brings the camera all the way to the moved fish, so the following has no lag
  // that could be seen here. Its depth stays at -10.
  frames(1);
  expectNear(camera.position(), {5, -1 + 0.2f * 6.4f, -10}, "follows", 1e-3f);
  expectNear(e.find("Spare Camera")->position(), {7, 1, -10}, "no target: stays");
}

TEST_F(EffectsTest, ScaleIconsFitsTheCameraEachTimeItIsEnabled) {
  e.loadSceneFromJson("Follow", nlohmann::json::parse(kCameraScene), "test");
  eng::GameObject& icons = *e.find("icons");
  // Checked before any frame is stepped: the fitting is done as the scene loads, while the camera
  // is still at x = 0.
  expectNear(icons.localScale(), {576, 576, 1}, "180 × orthographic size");
  // Half the width of the view is 4.8, which is 1.5 times the 3.2 of half its height. Only x is
  // moved; y keeps the 1 from the scene.
  expectNear(icons.position(), {-4.8f, 1, 0}, "at the screen's left edge");
  frames(1);  // the camera moves to x = 3
  // The icons do not follow the camera by themselves. Turning them off and on makes them fit
  // again, now to 3 - 4.8 = -1.8.
  icons.setActive(false);
  icons.setActive(true);
  expectNear(icons.position(), {3 - 4.8f, 1, 0}, "again at the left edge", 1e-3f);
}

// Both sprites name the material "sea", but only the first one scrolls. There is a "collision"
// object and on purpose none called "partical1", so that a lookup that succeeds and one that fails
// are both seen.
constexpr const char* kScrollingScene = R"({
  "objects": [
    { "name": "Bg", "components": [ { "type": "Sprite", "material": "sea", "offset": [0.3, 0.6] },
                                    { "type": "bgScrollling", "speed": 0.25 } ] },
    { "name": "Bg copy", "components": [ { "type": "Sprite", "material": "sea" } ] },
    { "name": "collision", "components": [ { "type": "ParticleSystem" } ] }
  ]
})";

TEST_F(EffectsTest, BgScrolllingScrollsWithGameTimeAndPutsTheOffsetBack) {
  e.loadSceneFromJson("Scrolling", nlohmann::json::parse(kScrollingScene), "test");
  auto* bg = e.find("Bg")->get<s2d::Sprite>();
  auto* copy = e.find("Bg copy")->get<s2d::Sprite>();
  auto* particles = e.find("collision")->get<eng::ParticleSystem>();
  frames(60);
  // A quarter of the texture's width in each second of game time, after one second.
  EXPECT_NEAR(bg->textureOffset().x, 0.25f, 1e-5f);
  EXPECT_EQ(bg->textureOffset().y, 0);                    // whatever the offset was at start
  EXPECT_EQ(copy->textureOffset(), bg->textureOffset());  // the material is shared
  EXPECT_TRUE(e.log().contains("X1 :0.25"));
  EXPECT_TRUE(e.log().contains("bgScrollling: no object named 'partical1'"));
  EXPECT_TRUE(particles->isPlaying());
  EXPECT_EQ(particles->sortingOrder, 50);

  frames(180);  // game time 4 s: a whole number of widths
  // 4 × 0.25 is one whole width, where the offset wraps. Rounding can leave it just above 0 or
  // just below 1, say 0.999998, so the distance to the nearer of the two is checked.
  float x = bg->textureOffset().x;
  EXPECT_LT(std::min(x, 1 - x), 1e-5f);
  // Switching the behaviour off puts back the offset that the scene gave, on both axes.
  e.find("Bg")->get("bgScrollling")->setEnabled(false);
  EXPECT_EQ(bg->textureOffset(), (eng::Vec2{0.3f, 0.6f}));
}

// Gravity is off for both crates, so any vertical speed comes from the lift. They differ only in
// their place and their rotation, and that alone decides which of them is lifted.
constexpr const char* kBuoyancyScene = R"({
  "objects": [
    { "name": "flat", "position": [0, 1.5, 0],
      "components": [ { "type": "Rigidbody", "useGravity": false },
                      { "type": "test_1", "waterLevel": 0, "floatHeight": 2, "buoyancyCentreOffset": [1, 0, 0] } ] },
    { "name": "turned", "position": [3, 1.5, 0], "rotation": 90,
      "components": [ { "type": "Rigidbody", "useGravity": false },
                      { "type": "test_1", "waterLevel": 0, "floatHeight": 2, "buoyancyCentreOffset": [1, 0, 0] } ] }
  ]
})";

TEST_F(EffectsTest, Test1LiftsOnlyBelowFloatHeightAboveTheWater) {
  e.loadSceneFromJson("Buoyancy", nlohmann::json::parse(kBuoyancyScene), "test");
  // Steps of 0.02 s, which the expected speed below counts on: 2 × 9.81 × 0.25 × 0.02 is about
  // 0.098.
  frames(3, 0.02);
  // The turned crate's lift point lies one unit higher (its own x is the world's y): 2.5 up, no lift.
  EXPECT_EQ(e.find("turned")->get<eng::Rigidbody>()->velocity().y, 0);
  float v = e.find("flat")->get<eng::Rigidbody>()->velocity().y;
  // Two lifting steps (the first step comes before the behaviour starts) of 9.81 × f, f = 1 − 1.5 / 2.
  EXPECT_NEAR(v, 2 * 9.81f * 0.25f * 0.02f, 1e-3f);
  EXPECT_TRUE(e.log().contains("0"));  // the vertical speed before the first lift
}

}  // namespace
