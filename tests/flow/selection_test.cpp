#include "engine/audio/audio_source.h"
#include "engine/camera.h"
#include "flow_fixture.h"
#include "tween/tween.h"
#include <nlohmann/json.hpp>

namespace flowtest {

class SelectionTest : public FlowTest {
 protected:
  /// Loads the selection screen and runs it until its buttons have been set
  /// up ("Level_1" is written then); the frames that took.
  int arrive() {
    load("Selection");
    return until([&] { return has("Level_1"); });
  }
  int starsLit(int n) {
    int lit = 0;
    for (int j = 1; j <= 3; ++j) lit += frame("level_" + std::to_string(n) + "_s_" + std::to_string(j)) == "star1";
    return lit;
  }
  eng::Vec2 onScreen(const std::string& name) {
    eng::Vec3 s = eng::Camera::main_(e())->worldToScreen(obj(name).position());
    return {s.x, s.y};
  }
};

TEST_F(SelectionTest, FreshInstallOpensOnlyLevelOneOnceTheButtonsArrive) {
  load("Selection");
  EXPECT_FALSE(has("Level_1"));
  ASSERT_GT(until([&] { return has("Level_1"); }), 0);
  EXPECT_EQ(pref("Level_1"), 2);
  EXPECT_EQ(frame("level_1"), "level1");
  EXPECT_NE(obj("level_1").get("ButtonJellyEffect"), nullptr);
  for (int n = 2; n <= 8; ++n) {
    std::string b = "level_" + std::to_string(n);
    EXPECT_EQ(frame(b), "locked") << b;
    EXPECT_NE(obj(b).get("Drag_levels"), nullptr) << b;  // it refuses presses
    EXPECT_EQ(obj(b).get("ButtonJellyEffect"), nullptr) << b;
    EXPECT_FALSE(has("Level_" + std::to_string(n))) << b;
  }
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(starsLit(n), 0);
  EXPECT_NEAR(obj("level_5").position().x, -0.45f, 1e-3);
  EXPECT_NEAR(obj("level_5").position().y, -2.02f, 1e-3);
}

TEST_F(SelectionTest, BackFromLevelTwoByNextPopsItsStarsAndRevealsLevelThreeAfterAPause) {
  e().prefs().setInt("Level_2", 2);
  e().prefs().setInt("Level_2_Stars", 2);
  e().prefs().setInt("Level_3", 1);
  gm().played_level = "Level_2";
  ASSERT_GT(arrive(), 0);
  EXPECT_EQ(starsLit(2), 2);
  EXPECT_EQ(frame("level_2_s_3"), "star0");
  EXPECT_TRUE(e().log().contains("Level_2 Played !"));
  EXPECT_EQ(frame("level_3"), "locked");
  EXPECT_EQ(pref("Level_3"), 1);

  int revealed = until([&] { return pref("Level_3") == 2; });
  EXPECT_GE(revealed, 24);  // 0.4 s
  EXPECT_LE(revealed, 37);  // 0.6 s, and the frame that runs it
  EXPECT_EQ(frame("level_3"), "level3");
  EXPECT_NE(obj("level_3").get("ButtonJellyEffect"), nullptr);
  EXPECT_EQ(starsLit(3), 0);  // a level just revealed shows no stars

  // The stars swell to 1.2 and settle back to 1.
  frames(30 - revealed);
  EXPECT_NEAR(obj("level_2_s_1").localScale().x, 1.2f, 0.02f);
  EXPECT_NEAR(obj("level_2_s_2").localScale().y, 1.2f, 0.02f);
  frames(60);
  EXPECT_NEAR(obj("level_2_s_1").localScale().x, 1.0f, 0.02f);
}

TEST_F(SelectionTest, StarsShowStillWhenNoLevelWasJustFinished) {
  // Through a level's "back" played_level is empty; a stars key past 3 shows three.
  e().prefs().setInt("Level_4", 2);
  e().prefs().setInt("Level_4_Stars", 5);
  e().prefs().setInt("Level_1_Stars", 1);
  ASSERT_GT(arrive(), 0);
  EXPECT_EQ(starsLit(4), 3);
  EXPECT_EQ(starsLit(1), 1);
  frames(20);
  for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(obj("level_4_s_" + std::to_string(j)).localScale().x, 1);
  EXPECT_FALSE(e().log().contains("Level_4 Played !"));
}

TEST_F(SelectionTest, PressesBeforeTheButtonsHaveArrivedDoNothing) {
  load("Selection");
  // Past the loading overlay, while the buttons are still flying in.
  until([&] { return !active("loading"); });
  frames(100);
  ASSERT_FALSE(has("Level_1"));
  tapAt(onScreen("level_1"));
  tapAt(onScreen("level_5"));
  frames(2);
  EXPECT_EQ(e().sceneName(), "Selection");
  EXPECT_FALSE(e().log().contains("Level to Open: level_1"));
}

TEST_F(SelectionTest, ALevelButtonActsOnItsKeyWhenPressed) {
  struct Case {
    const char* button;
    int key;  // -1: absent
    const char* scene;
    bool refuses;
  };
  for (Case c : {Case{"level_1", -1, "Level_1", false}, Case{"level_3", 2, "Level_3", false},
                 Case{"level_5", -1, "Selection", true}, Case{"level_6", 0, "Selection", true},
                 Case{"level_4", 1, "Selection", false}, Case{"level_7", 3, "Selection", false}}) {
    SCOPED_TRACE(c.button);
    makeEngineWithAds();
    std::string key = "Level_" + std::string(c.button).substr(6);
    ASSERT_GT(arrive(), 0);
    e().prefs().setInt("Level_1", 0);  // level 1 opens whatever its key holds
    if (c.key >= 0) e().prefs().setInt(key, c.key);
    eng::Vec3 at = obj(c.button).position();
    auto* buzz = obj("wrng_snd").get<eng::AudioSource>();
    // The level opens on the press itself.
    e().input().press(*e().screenCentre(obj(c.button)));
    frames(1);
    EXPECT_EQ(e().sceneName(), c.scene);
    if (e().sceneName() != "Selection") continue;
    EXPECT_EQ(buzz->plays(), c.refuses ? 1 : 0);
    frames(10);
    EXPECT_EQ(obj(c.button).position().x, at.x);  // a shake is vertical only
    EXPECT_EQ(obj(c.button).position().y != at.y, c.refuses);
    e().input().release(*e().screenCentre(obj(c.button)));
    frames(60);
    EXPECT_EQ(obj(c.button).position(), at);  // and it comes to rest where it was
    EXPECT_EQ(has(key), c.key >= 0);
    if (c.key >= 0) {
      EXPECT_EQ(pref(key), c.key);
    }
  }
}

TEST_F(SelectionTest, AButtonNameWithoutANumberIsReportedAndIgnored) {
  e().loadSceneFromJson("Odd", nlohmann::json::parse(R"({"objects": [
    {"name": "Cam", "position": [0, 0, -5], "components": [{"type": "Camera"}]},
    {"name": "odd", "components": [{"type": "Drag_levels"}]}]})"), "odd");
  frames(1);
  tapAt(*e().screenCentre(obj("odd")));
  EXPECT_EQ(e().log().count("Drag_levels on 'odd': the name carries no level number"), 1u);
  EXPECT_EQ(e().sceneName(), "Odd");
}

}  // namespace flowtest
