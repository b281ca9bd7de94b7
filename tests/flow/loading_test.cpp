/*
 * Drives the loading overlay frame by frame and checks when it asks for ads, which caption it
 * shows and when it lets the game go on. The tests load a real scene, run frames until something
 * changes, and read the recorded ad calls, the log and the time scale. Whether the next overlay
 * asks for an interstitial is carried over from the menu's play button, so the order of scene
 * loads matters.
 */
#include "flow/loading.h"
#include "engine/ui/graphics.h"
#include "flow_fixture.h"
#include <nlohmann/json.hpp>

namespace flowtest {

class LoadingTest : public FlowTest {
 protected:
  float bar() { return obj("loading_bar").get<eng::ui::Slider>()->value(); }
};

TEST_F(LoadingTest, OverlayHoldsTimeAsksForAnInterstitialHalfWayAndClosesFull) {
  load("Selection");  // frame 1
  EXPECT_EQ(ads.calls, (std::vector<std::string>{"ShowBanner", "HideBanner"}));
  // Game time stands still under the overlay, so its own progress can't depend on scaled time.
  EXPECT_EQ(e().time().timeScale, 0);
  EXPECT_TRUE(active("ads_loading_txt"));
  EXPECT_FALSE(active("loading_txt"));
  int asked = until([&] { return ads.count("ShowInterstitial") > 0; });
  // load has already run the first frame, and until counts from where it is called, hence the 1
  // here and the sum of all three parts below.
  EXPECT_EQ(1 + asked, 91);
  EXPECT_TRUE(e().log().contains("show interstitial ads"));
  // A tween the scene started under the overlay has not moved yet.
  int closed = until([&] { return !active("loading"); });
  EXPECT_EQ(1 + asked + closed, 182);
  EXPECT_FLOAT_EQ(bar(), 1);
  // Still at its starting size because the tween runs on game time; the frames after closing show
  // it growing.
  EXPECT_EQ(obj("selection_txt").localScale().x, 0);
  EXPECT_EQ(e().time().timeScale, 1);
  EXPECT_EQ(ads.calls.back(), "ShowBanner");
  EXPECT_EQ(ads.count("ShowInterstitial"), 1);
  frames(30);
  EXPECT_GT(obj("selection_txt").localScale().x, 0.5f);
}

TEST_F(LoadingTest, PlaySuppressesExactlyTheNextOverlaysInterstitial) {
  answered();
  load("Main_Menu");
  frames(180);
  tap("play");
  ASSERT_EQ(e().sceneName(), "Selection");
  EXPECT_TRUE(active("loading_txt"));
  EXPECT_FALSE(active("ads_loading_txt"));
  until([&] { return !active("loading"); });
  EXPECT_EQ(ads.count("ShowInterstitial"), 0);
  EXPECT_FALSE(e().log().contains("show interstitial ads"));
  // The next overlay, after a level, asks again.
  load("Selection");
  // The play button's effect was used up by the overlay before, so the ad caption is back.
  EXPECT_TRUE(active("ads_loading_txt"));
  until([&] { return !active("loading"); });
  EXPECT_EQ(ads.count("ShowInterstitial"), 1);
}

TEST_F(LoadingTest, OfflineShowsThePlainCaptionWarnsAtEverySetUpAndStillAsks) {
  e().setNetworkReachable(false);
  load("Selection");
  EXPECT_EQ(e().log().count("No internet connection"), 2u);  // enabling and start both ran
  EXPECT_TRUE(active("loading_txt"));
  EXPECT_FALSE(active("ads_loading_txt"));
  EXPECT_FALSE(flow::loading_controller::check_which_is_loading(e()));
  until([&] { return !active("loading"); });
  EXPECT_EQ(ads.count("ShowInterstitial"), 1);
  // Shown again later, the overlay sets up once more and shows the banner while loading.
  ads.calls.clear();
  obj("loading").setActive(true);
  // One more warning and not two: enabling runs again, but start doesn't.
  EXPECT_EQ(e().log().count("No internet connection"), 3u);
  EXPECT_EQ(ads.calls, (std::vector<std::string>{"ShowBanner"}));
  EXPECT_EQ(e().time().timeScale, 0);
}

TEST_F(LoadingTest, SwitchSceneLoadsByBuildPositionAndOffThisHidesItsParentASecondLater) {
  e().loadSceneFromJson("Helpers", nlohmann::json::parse(R"({"objects": [
    {"name": "panel", "children": [{"name": "closer", "components": [{"type": "off_this"}]}]},
    {"name": "go", "components": [{"type": "SwitchScene", "num": 1}]}]})"), "helpers");
  frames(1);
  e().sendMessage(obj("closer"), "Reset_akll");
  // At 60 frames a second the parent goes after about 60 frames. Checking at 59 and 61 leaves a
  // frame of play on either side.
  frames(59);
  EXPECT_TRUE(active("panel"));
  frames(2);
  EXPECT_FALSE(active("panel"));
  e().sendMessage(obj("go"), "ChangeScene");
  frames(1);
  EXPECT_EQ(e().sceneName(), "Selection");
}

}  // namespace flowtest
