/*
 * Steps real level scenes frame by frame and checks what the level controller does with the
 * dolphin, the camera and the shared level state. Most tests put the dolphin somewhere by hand or
 * call a control directly, run a few frames, then read positions, velocities, running tweens, the
 * log or gm(). That state belongs to the engine: it outlives a scene load but not makeEngine(), so
 * tests fill it before load() or rebuild the engine to clear it. Frames are the clock, 60 to the
 * second, and every delay is counted in them.
 */
#include <algorithm>
#include "engine/camera.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics.h"
#include "level_fixture.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"

namespace gametest {

TEST_F(LevelTest, StartResetsItsOwnSetOnlyAndSwingsThePieces) {
  gm().timer_check_3 = true;  // left running by an earlier visit through `back`
  gm().timer_check_5 = true;
  gm().jump_count_3a = 4;
  load("Level_3");
  EXPECT_FALSE(gm().timer_check_3);
  EXPECT_EQ(gm().jump_count_3a, 0);
  // Level 5's flag stays as it was, because a starting level clears only the fields of its own
  // number.
  EXPECT_TRUE(gm().timer_check_5);
  EXPECT_TRUE(tween::tweens(e()).isTweening(obj("ball_1")));
  EXPECT_FALSE(obj("box2").get<eng::BoxCollider>()->enabled());
}

// Counts level starts alone: the other calls do nothing, and initialized() answers true.
struct CountingAds : eng::AdsHost {
  int levelStarts = 0;
  bool initialized() const override { return true; }
  void InitializeAds() override {}
  void ShowBanner() override {}
  void HideBanner() override {}
  void ShowInterstitial() override {}
  void levelStarted() override { ++levelStarts; }
};

TEST_F(LevelTest, StartTellsTheScenesAdManagerIfThereIsOne) {
  load("Level_2");  // none registered: nothing to tell, nothing breaks
  CountingAds ads;
  e().setAds(&ads);
  load("Level_1");
  EXPECT_EQ(ads.levelStarts, 1);
  // The recorder is local to this test while the engine belongs to the fixture, so the engine has
  // to let go of the pointer before the test returns.
  e().setAds(nullptr);
}

TEST_F(LevelTest, EachEngineKeepsItsOwnLevelState) {
  load("Level_1");
  gm().jump_count_1 = 3;
  gm().played_level = "Level_1";
  makeEngine();  // a relaunch: nothing carries over
  EXPECT_EQ(gm().jump_count_1, 0);
  EXPECT_EQ(gm().played_level, "");
}

TEST_F(LevelTest, CameraBandsAndStageBounds) {
  load("Level_2");
  struct Case {
    float x;
    float expectFishX;
    float cameraTarget;  // NAN: no request in that frame
  };
  // The first three sit in one camera band each: 1 sends the camera to 0, 5 to 5.03 and 10 to
  // 9.57. The last two lie outside the stage, so the dolphin is put back to 13.51 and -4. Beyond
  // the right bound no camera move is requested in that frame, while from -5 the camera still ends
  // at 0.
  const Case cases[] = {{1.0f, 1.0f, 0.0f}, {5.0f, 5.0f, 5.03f}, {10.0f, 10.0f, 9.57f}, {14.0f, 13.51f, NAN}, {-5.0f, -4.0f, 0.0f}};
  for (const Case& c : cases) {
    eng::GameObject& fish = obj("fish");
    eng::GameObject& cam = obj("StageCamera");
    // A camera move left over from the round before would make the check for no request fail.
    tween::tweens(e()).stop(cam);
    tween::tweens(e()).stop(fish);  // the wander would carry it off
    fish.setPosition({c.x, -2.0f, -1.61f});
    frames(1);
    EXPECT_NEAR(fish.position().x, c.expectFishX, 1e-3) << c.x;
    EXPECT_NEAR(fish.position().z, -1.61f, 1e-4);
    // NAN equals nothing, itself included, so only isnan can pick this case out.
    if (std::isnan(c.cameraTarget)) {
      EXPECT_FALSE(tween::tweens(e()).isTweening(cam)) << c.x;
    } else {
      // Placed again because the frame above may have moved it, as the bound does for -5; the 400
      // frames then give the camera time to arrive.
      fish.setPosition({c.x, -2.0f, -1.61f});
      frames(400);
      EXPECT_NEAR(cam.position().x, c.cameraTarget, 0.05) << c.x;
    }
  }
}

TEST_F(LevelTest, FirstPressStartsTheTimerOnce) {
  load("Level_1");
  EXPECT_FALSE(gm().timer_check_1);
  e().input().press({100, 100});
  frames(1);
  EXPECT_TRUE(gm().timer_check_1);
  EXPECT_TRUE(gm().down_check_1);
  e().input().release({321, 123});
  frames(1);
  // The state keeps where the finger was lifted, not where it went down at 100.
  EXPECT_FLOAT_EQ(gm().temp_poss.x, 321);
  gm().timer_check_1 = false;  // as completion does
  // The flag is false again, yet this press must not set it, so the flag alone cannot be what
  // keeps the timer from starting twice.
  e().input().press({100, 100});
  frames(1);
  EXPECT_FALSE(gm().timer_check_1);
}

TEST_F(LevelTest, WanderRestartsOncePerDive) {
  load("Level_2");
  eng::GameObject& fish = obj("fish");
  // Each restart of the wander writes one such line, so the count is the number of restarts.
  auto count = [&] { return e().log().count("grounded "); };
  fish.setPosition({0, -2.8f, -1.61f});
  frames(2);
  EXPECT_EQ(count(), 1u);
  EXPECT_TRUE(tween::tweens(e()).isTweening(fish));
  fish.setPosition({0, -2.8f, -1.61f});
  frames(2);
  EXPECT_EQ(count(), 1u);  // still the same dive
  // Rising to -0.5 ends the dive; without it the return to -2.8 would count as the same one and
  // log nothing.
  fish.setPosition({0, -0.5f, -1.61f});
  frames(1);
  fish.setPosition({0, -2.8f, -1.61f});
  frames(1);
  EXPECT_EQ(count(), 2u);
}

TEST_F(LevelTest, JumpPhaseEndsOnePointTwoSecondsAfterTheFirstJump) {
  load("Level_4");
  eng::GameObject& fish = obj("fish");
  // Low enough for the next frame to set grounded, without which up_fish() does nothing.
  fish.setPosition({0, -2.8f, -1.61f});
  frames(1);
  auto& c = controller();
  ASSERT_TRUE(c.grounded);
  c.up_fish();
  EXPECT_TRUE(c.goging_up_or_down);
  EXPECT_NEAR(fish.get<eng::Rigidbody>()->velocity().y, c.jump, 1e-4);
  EXPECT_TRUE(e().log().contains("Dddd !"));
  frames(30);
  c.grounded = true;
  c.up_fish();  // a second jump 0.5 s later
  // 30 and 42 frames make 72, or 1.2 s since the first jump but only 0.7 s since the second. Had
  // the second jump restarted the countdown, the phase would still have 0.5 s to run.
  frames(42);   // 1.2 s after the first
  EXPECT_FALSE(c.goging_up_or_down);
}

TEST_F(LevelTest, JumpWhileNotGroundedDoesNothing) {
  load("Level_2");
  auto& c = controller();
  c.grounded = false;
  c.up_fish();
  EXPECT_FALSE(c.goging_up_or_down);
  EXPECT_FALSE(e().log().contains("Dddd !"));
}

TEST_F(LevelTest, SteeringAngleAndSpriteFlip) {
  load("Level_1");
  eng::GameObject& fish = obj("fish");
  auto& c = controller();
  eng::Vec3 f = fish.position();
  // A point one unit straight above the dolphin, turned into screen coordinates, has to give 90
  // degrees.
  eng::Vec3 above = e().findAny("StageCamera")->get<eng::Camera>()->worldToScreen({f.x, f.y + 1, 0});
  c.change_rotation({above.x, above.y, 0});
  EXPECT_NEAR(gm().temp_angle, 90.0f, 0.01);
  c.change_rotation(e().findAny("StageCamera")->get<eng::Camera>()->worldToScreen(f));
  EXPECT_NEAR(gm().temp_angle, 0.0f, 1e-4);  // pointer on the dolphin: the zero direction

  struct Flip {
    float z;
    float spriteY;
  };
  // The sprite is flipped between 150 and 300 degrees with both ends left out: 150 and 300 stay
  // upright, 151 and 299 flip. -90 flips too, as it is the same turn as 270.
  for (Flip t : {Flip{150, 1}, Flip{151, -1}, Flip{299, -1}, Flip{300, 1}, Flip{-90, -1}}) {
    fish.setLocalEulerAngles({0, 0, t.z});
    frames(1);
    EXPECT_EQ(fish.get<s2d::Sprite>()->scale.y, t.spriteY) << t.z;
    EXPECT_NE(fish.localScale().y, -1.0f);  // the transform's scale is the wander's, untouched
  }
}

TEST_F(LevelTest, NextUnlocksUnlessOpenAndBackClearsPlayedLevel) {
  // 2 means the level is already open, and finishing the one before must not lower it to 1; 0 and
  // 1 both end as 1.
  for (int stored : {0, 1, 2}) {
    makeEngine();
    e().prefs().setInt("Level_4", stored);
    load("Level_3");
    controller().next();
    frames(1);
    EXPECT_EQ(e().prefs().getInt("Level_4"), stored == 2 ? 2 : 1);
    EXPECT_EQ(gm().played_level, "Level_3");
    EXPECT_EQ(e().sceneName(), "Selection");
  }
  // This load stays in the loop's last engine, where played_level was left at Level_3, so back()
  // has something to clear.
  load("Level_2");
  controller().back();
  frames(1);
  EXPECT_EQ(gm().played_level, "");
  EXPECT_EQ(e().sceneName(), "Selection");
}

TEST_F(LevelTest, LevelEightClosingSequence) {
  load("Level_8");
  // Here next() does not lead to Selection as in Level_3: the scene stays, the next button goes
  // and the closing buttons grow in.
  controller().next();
  frames(1);
  EXPECT_EQ(e().sceneName(), "Level_8");
  EXPECT_EQ(gm().played_level, "Level_8");
  EXPECT_EQ(e().findAny("next"), nullptr);
  // The press handler comes only when the growing is done, so until then the button cannot react.
  EXPECT_EQ(obj("rateus").get("Drag_Final"), nullptr);  // still growing
  frames(120);
  for (const char* b : {"home", "retry", "rateus"}) {
    EXPECT_NE(obj(b).get("Drag_Final"), nullptr) << b;
    EXPECT_NEAR(obj(b).localScale().x, 1.0f, 0.15f) << b;
  }
  EXPECT_NEAR(obj("celebration").localScale().x, 1.0f, 0.05f);  // the game's end is celebrated
  EXPECT_TRUE(obj("celebration_confetti_1").get<eng::ParticleSystem>()->isPlaying());
  obj("rateus").get("Drag_Final")->onPointerDown();
  EXPECT_TRUE(e().log().contains("Rateus !"));
  obj("retry").get("Drag_Final")->onPointerDown();
  frames(1);
  EXPECT_EQ(e().sceneName(), "Selection");
}

// A finger held beside the dolphin carries it there, whether the wander is
// running or an arrow tap has paused it.
TEST_F(LevelTest, DragCarriesTheDolphinTowardsTheFingerInEveryWanderState) {
  for (bool paused : {false, true}) {
    eng::Vec3 start, ends[2];
    const float offsets[2] = {-1.5f, 2.0f};
    // Both rounds start from a rebuilt engine and differ only in the side the finger is on. The
    // two ends must lie more than 1 apart, which shows that the finger and not the wander decides
    // where the dolphin goes.
    for (int k = 0; k < 2; ++k) {
      makeEngine();
      load("Level_2");
      frames(60);  // wandering
      ASSERT_TRUE(tween::tweens(e()).isTweening(obj("fish")));
      // Moving and stopping at once is what an arrow tap does, and it pauses the wander.
      if (paused) {
        controller().right_move();
        controller().stop_fish();
      }
      start = obj("fish").position();
      eng::Vec3 finger{start.x + offsets[k], start.y, 0};
      eng::Vec3 screen = obj("StageCamera").get<eng::Camera>()->worldToScreen(finger);
      e().input().press({screen.x, screen.y});
      frames(60);
      e().input().release({screen.x, screen.y});
      frames(1);
      ends[k] = obj("fish").position();
      auto flat = [](eng::Vec3 a, eng::Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); };
      // The finger is level with the start, so the first distance is the offset itself: 1.5 must
      // shrink below 1, and 2 below 1.5.
      EXPECT_LT(flat(ends[k], finger), flat(start, finger) - 0.5f) << "paused " << paused << " offset " << offsets[k];
      EXPECT_EQ(tween::tweens(e()).isTweening(obj("fish")), true) << "the drag neither pauses nor ends the wander";
    }
    EXPECT_GT(std::fabs(ends[1].x - ends[0].x), 1.0f) << "paused " << paused;
  }
}

}  // namespace gametest

namespace gametest {

TEST_F(LevelTest, ArrowKeysAndSpaceDoWhatTheOnScreenControlsDo) {
  load("Level_2");
  auto& c = controller();
  eng::Input& in = e().input();
  struct Case {
    // Points at a member of Input, so one loop body can press and release either key.
    eng::Key eng::Input::*key;
    float scaleX;
    float velocity;
  };
  for (Case k : {Case{&eng::Input::right, 1, 1}, Case{&eng::Input::left, -1, -1}}) {
    (in.*k.key).press();
    frames(2);
    EXPECT_FLOAT_EQ(obj("fish").localScale().x, k.scaleX);
    EXPECT_NEAR(obj("fish").get<eng::Rigidbody>()->velocity().x, k.velocity * c.speed, 1e-4);
    (in.*k.key).release();
    frames(1);
    EXPECT_FALSE(c.left || c.right);
    EXPECT_EQ(obj("fish").get<eng::Rigidbody>()->velocity().x, 0);
  }
  // Set by hand, because a jump asked for off the ground is ignored.
  c.grounded = true;
  in.space.press();
  frames(1);
  EXPECT_TRUE(e().log().contains("Dddd !"));
  EXPECT_TRUE(c.goging_up_or_down);
}

// A child presses wherever the dolphin should go: on a ball, a hoop, a coral,
// the surface, the leap strip or the floor. Every such press lands on the
// steering area, in every level.
TEST_F(LevelTest, APressAnywhereOnThePoolLandsOnTheSteeringArea) {
  for (const char* scene : {"Level_1", "Level_2", "Level_3", "Level_4", "Level_5", "Level_6", "Level_7", "Level_8",
                            "Level_1_Test"}) {
    makeEngine();
    load(scene);
    auto* cam = obj("StageCamera").get<eng::Camera>();
    std::vector<eng::GameObject*> under = e().findAllWithTag("ball");
    for (const char* tag : {"tube", "stop", "edge", "jumper"})
      for (eng::GameObject* o : e().findAllWithTag(tag)) under.push_back(o);
    for (const char* name : {"box", "water_line", "floor", "fish"}) under.push_back(&obj(name));
    for (eng::GameObject* o : under) {
      eng::Vec3 p = o->position();
      // The floor's centre is replaced by its top edge, since lower down a press would meet the
      // controls instead.
      if (std::string(o->name()) == "floor") p.y = -3.55f;  // its top edge, still above the controls' deck
      // Brings the object into view while keeping the camera between 0 and 9.57, the outermost
      // targets of its bands; an object at 12 is looked at from 9.57.
      obj("StageCamera").setPosition({std::clamp(p.x, 0.0f, 9.57f), obj("StageCamera").position().y,
                                      obj("StageCamera").position().z});
      eng::Vec3 screen = cam->worldToScreen({p.x, p.y, 0});
      // pick() returns the object that would take the press, so anything but Bg here means an
      // object in front swallows the steering.
      eng::GameObject* hit = e().pick({screen.x, screen.y});
      ASSERT_NE(hit, nullptr) << scene << " " << o->name();
      EXPECT_EQ(hit->name(), "Bg") << scene << ": a press on " << o->name();
    }
  }
}

}  // namespace gametest
