#include "engine/audio/audio_source.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics.h"
#include "level_fixture.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"

namespace gametest {

using game::TaskTracker;

class TaskTest : public LevelTest {
 protected:
  TaskTracker& tracker(const std::string& name) {
    for (auto& b : obj(name).behaviours())
      if (auto* t = dynamic_cast<TaskTracker*>(b.get())) return *t;
    throw std::runtime_error("no tracker on " + name);
  }
  // Every carrier keeps its own clock; in a real run they all read the same.
  void setLevelTime(float seconds) {
    for (TaskTracker* t : e().behavioursOf<TaskTracker>()) t->temp_time = seconds;
  }
};

TEST_F(TaskTest, BallsAndHoopsCountAndHalvesStay) {
  load("Level_1");
  eng::GameObject& fish = obj("fish");
  tracker("ball_1").onTriggerEnter(fish);
  EXPECT_EQ(gm().jump_count_1, 1);
  EXPECT_EQ(obj("small_task").get<eng::AudioSource>()->plays(), 1);
  EXPECT_EQ(obj("ball_1_part").get<eng::ParticleSystem>()->plays(), 1);
  // Level 1 counts hoops when the dolphin leaves them; tube_2 loses only its back half.
  tracker("tube_2").onTriggerEnter(fish);
  EXPECT_EQ(gm().jump_count_1, 1);
  tracker("tube_2").onTriggerExit(fish);
  frames(1);
  EXPECT_EQ(gm().jump_count_1, 2);
  EXPECT_EQ(e().findAny("ball_1"), nullptr);
  EXPECT_EQ(e().findAny("tube_2_b"), nullptr);
  ASSERT_NE(e().findAny("tube_2"), nullptr);
  tracker("tube_2").onTriggerExit(fish);  // passed again: counts again
  EXPECT_EQ(gm().jump_count_1, 3);
}

TEST_F(TaskTest, LaterLevelsCountOnlyTheDolphin) {
  load("Level_5");
  tracker("ball_1").onTriggerEnter(obj("floor"));
  EXPECT_EQ(gm().jump_count_5a, 0);
  tracker("ball_1").onTriggerEnter(obj("fish"));
  tracker("tube_1").onTriggerEnter(obj("fish"));
  EXPECT_EQ(gm().jump_count_5a, 2);
  EXPECT_EQ(gm().jump_count_5, 1);  // balls only
}

TEST_F(TaskTest, LeapAndReentry) {
  load("Level_2");
  eng::GameObject& fish = obj("fish");
  auto* body = fish.get<eng::Rigidbody>();
  TaskTracker& box = tracker("box");
  box.onTriggerEnter(fish);
  EXPECT_TRUE(box.is_grnd);
  EXPECT_TRUE(body->useGravity);
  EXPECT_FALSE(obj("box").get<eng::BoxCollider>()->enabled());
  EXPECT_FALSE(obj("Bg").get<eng::BoxCollider>()->enabled());
  EXPECT_FALSE(obj("bub").get<eng::ParticleSystem>()->isPlaying());
  fish.setPosition({0, -2.85f, -1.61f});
  frames(1);
  EXPECT_FALSE(box.is_grnd);
  EXPECT_FALSE(body->useGravity);
  EXPECT_TRUE(obj("box").get<eng::BoxCollider>()->enabled());
  EXPECT_TRUE(obj("Bg").get<eng::BoxCollider>()->enabled());
}

TEST_F(TaskTest, BumpersStopEdgeAndJumper) {
  load("Level_6");
  eng::GameObject& fish = obj("fish");
  auto* body = fish.get<eng::Rigidbody>();
  gm().temp_poss_6 = {700, 50, 0};
  fish.setPosition({0, -2.8f, -1.61f});
  frames(1);
  ASSERT_TRUE(tween::tweens(e()).isTweening(fish));
  tracker("stop_1").onCollisionEnter(fish);
  EXPECT_TRUE(e().log().contains("stop kardy"));
  EXPECT_FALSE(tween::tweens(e()).isTweening(fish));

  TaskTracker& edge = tracker("edge_1");
  edge.onCollisionEnter(fish);
  float dt = e().time().deltaTime;
  EXPECT_NEAR(body->velocity().x, 700 / -7.0f * dt, 1e-3);
  EXPECT_NEAR(body->velocity().y, edge.jump - 3, 1e-4);

  TaskTracker& jumper = tracker("jumper_1");
  jumper.onCollisionEnter(fish);
  EXPECT_NEAR(body->velocity().y, jumper.jump, 1e-4);
  EXPECT_EQ(obj("jumper_1").get<s2d::SpriteAnimation>()->plays(), 1);
  // The second push comes only on the collision that finds the ball counter at exactly 3.
  gm().jump_count_6 = 3;
  body->setVelocity({0, 0, 0});
  tracker("stop_1").onCollisionEnter(obj("floor"));
  EXPECT_EQ(gm().jump_count_6, 4);
  EXPECT_NEAR(body->velocity().y, 5, 1e-4);
  body->setVelocity({0, 0, 0});
  tracker("stop_1").onCollisionEnter(obj("floor"));
  EXPECT_EQ(gm().jump_count_6, 4);
  EXPECT_NEAR(body->velocity().y, 0, 1e-4);
}

TEST_F(TaskTest, StarTable) {
  struct Case {
    const char* scene;
    float seconds;
    int stars;
  };
  const Case cases[] = {{"Level_1", 59, 3}, {"Level_1", 60, 2}, {"Level_1", 120, 1},
                        {"Level_2", 119, 3}, {"Level_2", 120, 2}, {"Level_2", 360, 1}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_);  // each case starts without a rating
    makeEngine();
    load(c.scene);
    bool level1 = std::string(c.scene) == "Level_1";
    TaskTracker& box = tracker("box");
    setLevelTime(c.seconds - 1.0f / 120);
    (level1 ? gm().timer_check_1 : gm().timer_check_2) = true;
    (level1 ? gm().jump_count_1 : gm().jump_count_2) = box.traits().target;
    frames(1);
    std::string key = std::string(c.scene) + "_Stars";
    EXPECT_EQ(e().prefs().getInt(key), c.stars) << c.scene << " " << c.seconds;
    frames(120);  // the stars have popped in beside "next"
    for (int i = 1; i <= 3; ++i) {
      eng::GameObject& star = obj("star_" + std::to_string(i));
      EXPECT_EQ(star.get<s2d::Sprite>()->frameName(), i <= c.stars ? "star_big_full" : "star_big_empty")
          << c.scene << " " << c.seconds << " star " << i;
      EXPECT_NEAR(star.localScale().x, 0.72f, 0.01f);
    }
  }
}

TEST_F(TaskTest, CompletionOnceEvenPastTheTargetAndRatingNeverDrops) {
  e().prefs().setInt("Level_3_Stars", 1);
  load("Level_3");
  gm().jump_count_3a = 8;  // two tasks in one frame: one past the target of 7
  frames(1);
  EXPECT_EQ(gm().jump_count_3a, 9);
  EXPECT_EQ(e().prefs().getInt("Level_3_Stars"), 3);
  EXPECT_EQ(obj("task").get<eng::AudioSource>()->plays(), 1);
  EXPECT_TRUE(obj("next").get<eng::BoxCollider>()->enabled());
  EXPECT_NE(obj("next").get("ButtonJellyEffect"), nullptr);
  frames(10);
  EXPECT_EQ(obj("task").get<eng::AudioSource>()->plays(), 1);
  frames(181);  // three seconds on, the fanfare gives way to "done"
  EXPECT_EQ(obj("done").get<eng::AudioSource>()->plays(), 1);

  makeEngine();
  e().prefs().setInt("Level_3_Stars", 3);
  load("Level_3");
  setLevelTime(400);
  gm().timer_check_3 = true;
  gm().jump_count_3a = 7;
  frames(1);
  EXPECT_EQ(e().prefs().getInt("Level_3_Stars"), 3);
  frames(120);  // the run's own star shows, not the better saved rating
  EXPECT_EQ(obj("star_1").get<s2d::Sprite>()->frameName(), "star_big_full");
  EXPECT_EQ(obj("star_2").get<s2d::Sprite>()->frameName(), "star_big_empty");
}

TEST_F(TaskTest, TimerText) {
  load("Level_2");
  gm().timer_check_2 = true;
  setLevelTime(6005);  // 100 minutes and 5 seconds
  frames(1);
  EXPECT_EQ(obj("timerr").get<s2d::TextMesh>()->text, "100 : 05");
  setLevelTime(67);
  frames(1);
  EXPECT_EQ(obj("timerr").get<s2d::TextMesh>()->text, "01 : 07");
}

TEST_F(TaskTest, WaterSurfaceCrossings) {
  load("Level_2");
  auto& c = controller();
  eng::GameObject& marker = obj("fish_marker");
  auto* surface = obj("water_line").get("check_fish");
  auto* sound = obj("jump_snd").get<eng::AudioSource>();
  for (bool outward : {true, false, true, false}) {
    c.goging_up_or_down = outward;
    surface->onTriggerEnter2D(marker);
    EXPECT_TRUE(e().log().recent().back() == (outward ? "out" : "in"));
    if (outward) {
      EXPECT_GE(sound->pitch, 0.9f);
      EXPECT_LE(sound->pitch, 1.3f);
    } else {
      EXPECT_GE(sound->pitch, 0.8f);
      EXPECT_LE(sound->pitch, 0.9f);
    }
    eng::GameObject& splash = obj(outward ? "splash_out" : "splash_in");
    EXPECT_TRUE(splash.activeSelf());
    EXPECT_NEAR(splash.position().y, -0.07f, 1e-5);
    EXPECT_NEAR(splash.position().x, marker.position().x, 1e-4);
  }
  EXPECT_EQ(obj("rain").get<eng::ParticleSystem>()->plays(), 2);
  int plays = sound->plays();
  surface->onTriggerEnter2D(obj("fish"));  // no marker tag: nothing
  EXPECT_EQ(sound->plays(), plays);
}

// A dolphin falling back from a leap onto any bumper slides off and is caught
// under water again; one that lay on top stayed airborne, with no drag and no wander.
TEST_F(TaskTest, BumpersNeverHoldTheDolphinOnTop) {
  struct Case {
    const char* scene;
    const char* bumper;
  };
  for (Case c : {Case{"Level_2", "stop_1"}, Case{"Level_2", "edge_1"}, Case{"Level_3", "jumper"},
                 Case{"Level_6", "stop_1"}, Case{"Level_1", "stop_1"}}) {
    makeEngine();
    load(c.scene);
    // The pushes take their sideways part from the last release, mid-screen here.
    gm().temp_poss_2 = gm().temp_poss_3 = gm().temp_poss_6 = {480, 320, 0};
    eng::GameObject& fish = obj("fish");
    tween::tweens(e()).stop(fish);
    eng::Vec3 b = obj(c.bumper).position();
    fish.setPosition({b.x + 0.03f, b.y + 1.2f, fish.position().z});
    fish.get<eng::Rigidbody>()->setVelocity({0, 0, 0});
    TaskTracker& box = tracker("box");
    box.onTriggerEnter(fish);  // airborne, as after a leap through the surface
    int frame = 0;
    while (box.is_grnd && frame < 300) frames(1), ++frame;
    EXPECT_FALSE(box.is_grnd) << c.scene << " " << c.bumper << " held at y " << fish.position().y;
  }
}

TEST_F(TaskTest, JumpPressedAgainstACoralIsAFullJump) {
  load("Level_2");
  eng::GameObject& fish = obj("fish");
  tween::tweens(e()).stop(fish);
  eng::Vec3 coral = obj("stop_1").position();
  fish.setPosition({coral.x - 0.8f, coral.y + 0.1f, fish.position().z});
  auto& c = controller();
  c.grounded = true;
  c.right_move();  // held against the coral's side
  frames(30);
  c.up_fish();
  float peak = fish.position().y;
  for (int i = 0; i < 90; ++i) frames(1), peak = std::max(peak, fish.position().y);
  EXPECT_GT(peak, 1.0f);
}

// Taking every ball and hoop once reaches the level's count with the last one.
TEST_F(TaskTest, EveryLayoutHoldsExactlyItsCount) {
  for (int n = 1; n <= 8; ++n) {
    makeEngine();
    load("Level_" + std::to_string(n));
    size_t tasks = e().findAllWithTag("ball").size() + e().findAllWithTag("tube").size();
    EXPECT_EQ(static_cast<int>(tasks), tracker("box").traits().target) << n;
  }
}

// A leap under a hoop that keeps its carrier counts it once, and nothing of it
// stays on screen.
TEST_F(TaskTest, ALeapThroughAKeptHoopCountsOnceAndLeavesNothingDrawn) {
  struct Case {
    const char* scene;
    const char* hoop;
    int level;  // its completion counter: jump_count_1, jump_count_4a, jump_count_7a
  };
  for (Case c : {Case{"Level_1", "tube_2", 1}, Case{"Level_4", "tube_2", 4}, Case{"Level_7", "tube_3", 7}}) {
    makeEngine();
    load(c.scene);
    eng::GameObject& fish = obj("fish");
    tween::tweens(e()).stop(fish);
    fish.setPosition({obj(c.hoop).position().x, -2.0f, fish.position().z});
    controller().grounded = true;
    controller().up_fish();
    TaskTracker& box = tracker("box");
    frames(10);
    ASSERT_TRUE(box.is_grnd) << c.scene;
    while (box.is_grnd) frames(1);
    frames(1);
    EXPECT_EQ(gm().level(c.level).tasks, 1) << c.scene;
    ASSERT_NE(e().findAny(c.hoop), nullptr) << c.scene;  // the carrier stays and may count on another pass
    for (eng::GameObject* o = e().findAny(c.hoop); o;) {
      EXPECT_EQ(o->get<s2d::Sprite>(), nullptr) << c.scene;
      o = o->children().empty() ? nullptr : o->children().front();
    }
  }
}

// Held at the right stage bound, a falling dolphin finds nothing to rest on.
TEST_F(TaskTest, ADolphinPinnedAtTheRightBoundFallsBackIntoTheWater) {
  for (int n = 1; n <= 8; ++n) {
    makeEngine();
    load("Level_" + std::to_string(n));
    eng::GameObject& fish = obj("fish");
    tween::tweens(e()).stop(fish);
    fish.setPosition({13.51f, -1.4f, fish.position().z});
    TaskTracker& box = tracker("box");
    box.onTriggerEnter(fish);
    int frame = 0;
    while (box.is_grnd && frame < 300) frames(1), ++frame;
    EXPECT_FALSE(box.is_grnd) << n << " held at y " << fish.position().y;
  }
}

}  // namespace gametest
