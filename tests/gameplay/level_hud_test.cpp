// The count of what is left and the first-time hint of level 1.
#include <cmath>

#include "level_fixture.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"

namespace gametest {

namespace {
float alphaOf(eng::GameObject& o) { return o.get<s2d::Sprite>()->color.a; }
}  // namespace

// One icon for each ball and hoop; a popped ball and a passed hoop (one that
// stays in the scene, as level 7's do) each fade one icon of their kind.
TEST_F(LevelTest, TheCountFadesAnIconForEachTaskDone) {
  load("Level_7");
  const int balls = static_cast<int>(e().findAllWithTag("ball").size());
  const int hoops = static_cast<int>(e().findAllWithTag("tube").size());
  auto faded = [&](const char* kind, int all) {
    int n = 0;
    for (int i = 1; i <= all; ++i) n += alphaOf(obj(kind + std::to_string(i))) < 0.5f;
    return n;
  };
  EXPECT_EQ(e().findAny("count_ball_" + std::to_string(balls + 1)), nullptr);
  EXPECT_NE(e().findAny("count_hoop_" + std::to_string(hoops)), nullptr);
  EXPECT_EQ(faded("count_ball_", balls), 0);
  eng::GameObject& fish = obj("fish");
  tween::tweens(e()).stop(fish);
  for (const char* task : {"ball_5", "tube_2"}) {
    eng::Vec3 at = obj(task).position();
    fish.setPosition({at.x, at.y, fish.position().z});
    frames(3);
    fish.setPosition({at.x, -2.2f, fish.position().z});
    frames(3);
  }
  ASSERT_EQ(gm().jump_count_7a, 2);
  ASSERT_NE(e().find("tube_2"), nullptr) << "the hoop stays, without its back half";
  EXPECT_EQ(faded("count_ball_", balls), 1);
  EXPECT_EQ(faded("count_hoop_", hoops), 1);
  EXPECT_LT(obj("count_ball_" + std::to_string(balls)).localScale().x, 1) << "the last ones fade";
}

// Level 1 played for the first time (no stars saved) shows a hand dragging
// from the dolphin towards a ball, until the first press; with stars saved it
// never shows. Other levels have none.
TEST_F(LevelTest, TheFirstTimeHintOfLevelOneGoesAtTheFirstPress) {
  for (int stars : {0, 2}) {
    makeEngine();
    if (stars) e().prefs().setInt("Level_1_Stars", stars);
    load("Level_1");
    frames(30);  // pressing on the dolphin
    eng::GameObject* hand = e().find("hint_hand");
    if (stars) {
      EXPECT_EQ(hand, nullptr) << "stars saved: no hint";
      continue;
    }
    ASSERT_NE(hand, nullptr);
    EXPECT_GT(alphaOf(*hand), 0.9f);
    auto fromFish = [&] { return std::hypot(hand->position().x - obj("fish").position().x, hand->position().y - obj("fish").position().y); };
    const float atPress = fromFish();
    EXPECT_LT(atPress, 0.6f);
    frames(60);  // dragging to the ball
    EXPECT_GT(fromFish(), atPress + 0.5f);
    e().input().press({480, 200});
    frames(1);
    EXPECT_EQ(e().find("hint_hand"), nullptr);
    e().input().release({480, 200});
    frames(200);
    EXPECT_EQ(e().find("hint_hand"), nullptr) << "gone for the rest of the level";
  }
  makeEngine();
  load("Level_2");
  EXPECT_EQ(e().findAny("hint_hand"), nullptr);
}

}  // namespace gametest
