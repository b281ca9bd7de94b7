// A child who only drags must never meet a dolphin that ignores the finger.
#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/physics/physics.h"
#include "level_fixture.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"

namespace gametest {

namespace {
float flat(eng::Vec3 a, eng::Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

class DragOnlyTest : public LevelTest {
 protected:
  eng::Vec2 screenOf(eng::Vec3 world) {
    eng::Vec3 s = obj("StageCamera").get<eng::Camera>()->worldToScreen(world);
    return {s.x, s.y};
  }
  bool steeringAreaOn() { return obj("Bg").get<eng::BoxCollider>()->enabled(); }
  // Holds a finger still beside the dolphin for a second: how much nearer it came.
  float nearerAfterHold(eng::Vec3 offset) {
    eng::Vec3 start = obj("fish").position();
    eng::Vec3 finger{start.x + offset.x, start.y + offset.y, 0};
    e().input().press(screenOf(finger));
    frames(60);
    e().input().release(e().input().pointer);
    frames(1);
    return flat(start, finger) - flat(obj("fish").position(), finger);
  }
};

// A leap that comes down on level 5's edge bumper bounces there, under the
// surface but above the re-entry depth, for good; before long the dolphin
// must count as back in the water, and the finger steer it again.
TEST_F(DragOnlyTest, ADolphinBouncingOnABumperBecomesSteerableAgain) {
  load("Level_5");
  eng::GameObject& fish = obj("fish");
  tween::tweens(e()).stop(fish);
  fish.setPosition({obj("edge_1").position().x, obj("box").position().y, fish.position().z});  // into the leap strip
  frames(2);
  ASSERT_FALSE(steeringAreaOn()) << "the leap has begun";
  float lowest = 0;
  for (int f = 0; f < 3 * 60; ++f) {
    frames(1);
    lowest = std::min(lowest, fish.position().y);
  }
  EXPECT_GT(lowest, -2.79f) << "it never reaches the re-entry depth";
  EXPECT_TRUE(steeringAreaOn());
  EXPECT_FALSE(fish.get<eng::Rigidbody>()->useGravity);
  EXPECT_GT(nearerAfterHold({-1.5f, 0.3f, 0}), 0.8f);
}

// Level 5's edge bumper stands among the wander's waypoints: no leg may run into
// it, or the dolphin is thrown back and tries again, leg after leg.
TEST_F(DragOnlyTest, TheWanderNeverRunsIntoABumperItCannotPass) {
  for (int seed : {16, 34, 3, 5}) {
    makeEngine(seed);
    load("Level_5");
    eng::GameObject& fish = obj("fish");
    const float edgeX = obj("edge_1").position().x;
    ASSERT_LT(edgeX, game::LevelController::xx[2]) << "a waypoint lies behind the bumper";
    int pushes = 0;
    float lastVy = 0;
    for (int f = 0; f < 60 * 60; ++f) {
      frames(1);
      float vy = fish.get<eng::Rigidbody>()->velocity().y;
      if (vy > 1 && lastVy <= 1) ++pushes;  // nothing else lifts a dolphin left alone here
      lastVy = vy;
    }
    EXPECT_EQ(pushes, 0) << "seed " << seed;
    EXPECT_TRUE(tween::tweens(e()).isTweening(fish)) << "seed " << seed << ": still wandering";
  }
}

// A finger pressed while the dolphin is in the air and held on takes effect as
// soon as the dolphin is back in the water, without lifting it first.
TEST_F(DragOnlyTest, APressHeldThroughALeapSteersAfterReEntry) {
  load("Level_2");
  eng::GameObject& fish = obj("fish");
  tween::tweens(e()).stop(fish);
  fish.setPosition({1.0f, obj("box").position().y, fish.position().z});
  frames(2);
  ASSERT_FALSE(steeringAreaOn());
  eng::Vec3 finger{-1.0f, -2.0f, 0};
  e().input().press(screenOf(finger));
  int airborne = 0;
  while (!steeringAreaOn() && airborne < 300) {
    frames(1);
    ++airborne;
  }
  ASSERT_LT(airborne, 300);
  float atReEntry = flat(fish.position(), finger);
  frames(40);
  EXPECT_LT(flat(fish.position(), finger), atReEntry - 1.0f);
  EXPECT_LT(flat(fish.position(), finger), 0.8f);
  e().input().release(e().input().pointer);
  frames(1);
  EXPECT_TRUE(e().input().cursorVisible);
}

// A finger held still near the right edge of the screen aims at that spot of
// the pool, even as the camera pans after the dolphin.
TEST_F(DragOnlyTest, AStillFingerKeepsItsSpotWhileTheCameraPans) {
  load("Level_2");
  eng::GameObject& fish = obj("fish");
  tween::tweens(e()).stop(fish);
  fish.setPosition({2.0f, -2.2f, fish.position().z});
  frames(1);
  eng::Vec3 spot{4.4f, -2.2f, 0};
  e().input().press(screenOf(spot));
  frames(6 * 60);
  EXPECT_GT(std::fabs(obj("StageCamera").position().x), 1.0f) << "the camera has panned";
  EXPECT_LT(flat(fish.position(), spot), 0.5f);
  e().input().move(screenOf({2.0f, -2.2f, 0}));  // a finger that moves aims anew
  frames(60);
  EXPECT_LT(flat(fish.position(), {2.0f, -2.2f, 0}), 0.5f);
}

}  // namespace gametest

namespace gametest {

// In every level a finger held on a hoop, even half a unit low, carries the
// dolphin through it; and no "stop" or "edge" bumper stands under a ball or a
// hoop, where it would push back the dolphin that goes for it.
TEST_F(DragOnlyTest, EveryHoopIsReachedByAFingerOnItAndNoBumperStandsUnderATask) {
  for (int level = 1; level <= 8; ++level) {
    const std::string scene = "Level_" + std::to_string(level);
    makeEngine();
    load(scene);
    std::vector<eng::GameObject*> tasks = e().findAllWithTag("ball");
    for (eng::GameObject* h : e().findAllWithTag("tube")) tasks.push_back(h);
    for (const char* tag : {"stop", "edge"})
      for (eng::GameObject* b : e().findAllWithTag(tag))
        for (eng::GameObject* t : tasks)
          EXPECT_GE(std::fabs(b->position().x - t->position().x), 1.0f) << scene << ": " << b->name() << " under "
                                                                          << t->name();
    std::vector<std::string> hoops;
    for (eng::GameObject* h : e().findAllWithTag("tube")) hoops.push_back(h->name());
    for (const std::string& hoop : hoops) {
      makeEngine();
      load(scene);
      eng::GameObject& fish = obj("fish");
      eng::Vec3 ring = obj(hoop).position();
      tween::tweens(e()).stop(fish);
      fish.setPosition({ring.x, -2.4f, fish.position().z});
      eng::GameObject& cam = obj("StageCamera");
      cam.setPosition({ring.x < 3 ? 0.0f : ring.x < 7.98f ? 5.03f : 9.57f, cam.position().y, cam.position().z});
      frames(1);
      const int before = gm().level(level).tasks;
      e().input().press(screenOf({ring.x, ring.y - 0.5f, 0}));
      frames(4 * 60);
      EXPECT_GT(gm().level(level).tasks, before) << scene << ": " << hoop;
      e().input().release(e().input().pointer);
      frames(1);
    }
  }
}

}  // namespace gametest

namespace gametest {

// A dolphin stood on its tail by a drag and then left alone (its wander
// paused by an arrow) turns back level and breathes in its drawing only: its
// position, its colliders and its wander stay as they were.
TEST_F(DragOnlyTest, ADolphinLeftToItselfSettlesLevelAndBreathesInTheDrawingAlone) {
  struct Case {
    float turnedTo, settlesTo;
  };
  for (Case c : {Case{80, 0}, Case{100, 180}, Case{200, 180}, Case{300, 0}}) {
    makeEngine();
    load("Level_8");
    eng::GameObject& fish = obj("fish");
    frames(30);
    controller().right_move();
    controller().stop_fish();
    fish.setLocalEulerAngles({0, 0, c.turnedTo});
    const eng::Vec3 at = fish.position();
    ASSERT_TRUE(tween::tweens(e()).isTweening(fish)) << "paused, not ended";
    float low = 9, high = -9;
    for (int f = 0; f < 4 * 60; ++f) {
      frames(1);
      float sy = std::fabs(fish.get<s2d::Sprite>()->scale.y);
      low = std::min(low, sy);
      high = std::max(high, sy);
    }
    EXPECT_NEAR(std::fmod(fish.eulerAngles().z + 360, 360), c.settlesTo, 0.01) << c.turnedTo;
    EXPECT_NEAR(flat(fish.position(), at), 0, 0.02) << c.turnedTo;
    EXPECT_EQ(fish.localScale().y, 1);
    EXPECT_GT(high - low, 0.05f) << "it breathes visibly";
    EXPECT_TRUE(tween::tweens(e()).isTweening(fish));
    // A drag takes over at once, and the breath stops.
    eng::Vec3 finger{at.x + 1.5f, at.y + 0.5f, 0};
    e().input().press(screenOf(finger));
    frames(20);
    EXPECT_NEAR(std::fabs(fish.get<s2d::Sprite>()->scale.y), 1, 1e-6);
    EXPECT_LT(flat(fish.position(), finger), flat(at, finger) - 0.5f);
  }
}

}  // namespace gametest
