#include "engine/camera.h"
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
  EXPECT_TRUE(gm().timer_check_5);
  EXPECT_TRUE(tween::tweens(e()).isTweening(obj("ball_1")));
  EXPECT_FALSE(obj("box2").get<eng::BoxCollider>()->enabled());
}

TEST_F(LevelTest, CameraBandsAndStageBounds) {
  load("Level_2");
  struct Case {
    float x;
    float expectFishX;
    float cameraTarget;  // NAN: no request in that frame
  };
  const Case cases[] = {{1.0f, 1.0f, 0.0f}, {5.0f, 5.0f, 5.03f}, {10.0f, 10.0f, 9.57f}, {14.0f, 13.51f, NAN}, {-5.0f, -4.0f, 0.0f}};
  for (const Case& c : cases) {
    eng::GameObject& fish = obj("fish");
    eng::GameObject& cam = obj("StageCamera");
    tween::tweens(e()).stop(cam);
    tween::tweens(e()).stop(fish);  // the wander would carry it off
    fish.setPosition({c.x, -2.0f, -1.61f});
    frames(1);
    EXPECT_NEAR(fish.position().x, c.expectFishX, 1e-3) << c.x;
    EXPECT_NEAR(fish.position().z, -1.61f, 1e-4);
    if (std::isnan(c.cameraTarget)) {
      EXPECT_FALSE(tween::tweens(e()).isTweening(cam)) << c.x;
    } else {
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
  EXPECT_FLOAT_EQ(gm().temp_poss.x, 321);
  gm().timer_check_1 = false;  // as completion does
  e().input().press({100, 100});
  frames(1);
  EXPECT_FALSE(gm().timer_check_1);
}

TEST_F(LevelTest, WanderRestartsOncePerDive) {
  load("Level_2");
  eng::GameObject& fish = obj("fish");
  auto count = [&] { return e().log().count("grounded "); };
  fish.setPosition({0, -2.8f, -1.61f});
  frames(2);
  EXPECT_EQ(count(), 1u);
  EXPECT_TRUE(tween::tweens(e()).isTweening(fish));
  fish.setPosition({0, -2.8f, -1.61f});
  frames(2);
  EXPECT_EQ(count(), 1u);  // still the same dive
  fish.setPosition({0, -0.5f, -1.61f});
  frames(1);
  fish.setPosition({0, -2.8f, -1.61f});
  frames(1);
  EXPECT_EQ(count(), 2u);
}

TEST_F(LevelTest, JumpPhaseEndsOnePointTwoSecondsAfterTheFirstJump) {
  load("Level_4");
  eng::GameObject& fish = obj("fish");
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
  eng::Vec3 above = e().findAny("StageCamera")->get<eng::Camera>()->worldToScreen({f.x, f.y + 1, 0});
  c.change_rotation({above.x, above.y, 0});
  EXPECT_NEAR(gm().temp_angle, 90.0f, 0.01);
  c.change_rotation(e().findAny("StageCamera")->get<eng::Camera>()->worldToScreen(f));
  EXPECT_NEAR(gm().temp_angle, 0.0f, 1e-4);  // pointer on the dolphin: the zero direction

  struct Flip {
    float z;
    float spriteY;
  };
  for (Flip t : {Flip{150, 1}, Flip{151, -1}, Flip{299, -1}, Flip{300, 1}, Flip{-90, -1}}) {
    fish.setLocalEulerAngles({0, 0, t.z});
    frames(1);
    EXPECT_EQ(fish.get<s2d::Sprite>()->scale.y, t.spriteY) << t.z;
    EXPECT_NE(fish.localScale().y, -1.0f);  // the transform's scale is the wander's, untouched
  }
}

TEST_F(LevelTest, NextUnlocksUnlessOpenAndBackClearsPlayedLevel) {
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
  load("Level_2");
  controller().back();
  frames(1);
  EXPECT_EQ(gm().played_level, "");
  EXPECT_EQ(e().sceneName(), "Selection");
}

TEST_F(LevelTest, LevelEightClosingSequence) {
  load("Level_8");
  controller().next();
  frames(1);
  EXPECT_EQ(e().sceneName(), "Level_8");
  EXPECT_EQ(gm().played_level, "Level_8");
  EXPECT_EQ(e().findAny("next"), nullptr);
  EXPECT_EQ(obj("rateus").get("Drag_Final"), nullptr);  // still growing
  frames(120);
  for (const char* b : {"home", "retry", "rateus"}) {
    EXPECT_NE(obj(b).get("Drag_Final"), nullptr) << b;
    EXPECT_NEAR(obj(b).localScale().x, 1.0f, 0.15f) << b;
  }
  obj("rateus").get("Drag_Final")->onPointerDown();
  EXPECT_TRUE(e().log().contains("Rateus !"));
  obj("retry").get("Drag_Final")->onPointerDown();
  frames(1);
  EXPECT_EQ(e().sceneName(), "Selection");
}

}  // namespace gametest

namespace gametest {

TEST_F(LevelTest, ArrowKeysAndSpaceDoWhatTheOnScreenControlsDo) {
  load("Level_2");
  auto& c = controller();
  eng::Input& in = e().input();
  struct Case {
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
  c.grounded = true;
  in.space.press();
  frames(1);
  EXPECT_TRUE(e().log().contains("Dddd !"));
  EXPECT_TRUE(c.goging_up_or_down);
}

}  // namespace gametest
