// The ad placement scripts in scenes of their own, and the Ads_Test scene
// with every format on screen.
#include <cstdlib>
#include <filesystem>

#include "ads/loading_ad.h"
#include "ads/mob_ads_app_open.h"
#include "ads/mob_ads_rewarded_interstitial.h"
#include "ads/rewarded_video.h"
#include "sprite2d/render/offscreen.h"
#include "tests/ads/ads_fixture.h"

namespace {

using ads_testing::AdsTest;

// Checks the scripts that place ads in a scene: a loading overlay, a rewarded video, a start-up
// script and a test scene with a control for each format. loadScene puts a manager ahead of the
// objects a test passes in; the test then advances frames and reads logs, request counts and
// object state. Where faults are wanted, they are set before boot(), and boot() comes before any
// scene. The last test uses AdsTest itself and loads a ready-made scene instead.
class PlacementsTest : public AdsTest {
 protected:
  /// A scene with the manager (banner and interstitial only) and `objects`.
  void loadScene(const std::string& name, nlohmann::json objects) {
    nlohmann::json manager = {{"name", "AdsManager"},
                              {"components",
                               {{{"type", "MobAdsNetwork"},
                                 {"PackageName", "com.example.kids"},
                                 {"InterstitialIds", {"int-1"}},
                                 {"customBannerUsed", false},
                                 {"rewardedAdUsed", false},
                                 {"rewardedInterstitialUsed", false},
                                 {"appOpenAdUsed", false},
                                 {"nativeAdUsed", false}}}}};
    // The manager goes first, ahead of the scripts that use it. `objects` has to be a JSON array,
    // which may be empty: the scene then holds just the manager.
    objects.insert(objects.begin(), manager);
    engine->loadSceneFromJson(name, {{"objects", objects}}, name + ".json");
  }
  static nlohmann::json loadingOverlay() {
    auto part = [](const char* n, bool active) { return nlohmann::json{{"name", n}, {"active", active}}; };
    // Three of the four parts start inactive, so a test that finds one active knows the script
    // switched it on. The elements are JSON objects, not name and value pairs, so the list becomes
    // an array, as loadScene needs.
    return {part("loadingS", false), part("bar", true), part("loading", false), part("loadingad", false),
            {{"name", "Overlay"},
             {"components",
              {{{"type", "LoadingAd"}, {"loadingS", "loadingS"}, {"bar", "bar"}, {"loading", "loading"}, {"loadingad", "loadingad"}}}}}};
  }
  float barWidth() { return engine->findAny("bar")->localScale().x; }
  void step(double seconds) { engine->step(seconds); }
};

TEST_F(PlacementsTest, LoadingAdAsksForTheInterstitialInTheFrameThatReachesTheMark) {
  struct Case {
    float from;
    double frame;
    bool asks;
  } cases[] = {{1.5f, 0.5, true},      // 1.9
               {1.5f, 0.4625, false},  // 1.87
               {1.87f, 0.0125, true}}; // 1.88 exactly
  // Each case needs a fresh boot: the second expects no showads in the log although the first has
  // just caused one.
  for (const Case& c : cases) {
    boot();
    loadScene("Loading", loadingOverlay());
    step(1.0 / 60);
    engine->findAny("bar")->setLocalScale({c.from, 0.25f, 1});
    // The engine caps a frame at 0.1 s: the long frame is handed to the step itself.
    engine->time().unscaledDeltaTime = static_cast<float>(c.frame);
    // The bar grows by 0.8 a second of unscaled time, as timeScale is held at 0 meanwhile. From
    // 1.5, a frame of 0.4625 s adds 0.37 and stops at 1.87, short of the mark at 1.88; one of 0.5
    // s adds 0.4 and passes it.
    engine->behavioursOf<ads::LoadingAd>().front()->update();
    EXPECT_NEAR(barWidth(), c.from + c.frame * 0.8, 1e-5);
    EXPECT_EQ(logged("showads"), c.asks) << c.from << " + " << c.frame;
  }
}

TEST_F(PlacementsTest, LoadingAdHoldsTheGameForItsWholeBarAndAsksOnce) {
  routes.setFaults({.startNever = true});  // the manager is not ready: the wish is kept, the ask does nothing
  boot();
  loadScene("Loading", loadingOverlay());
  step(1.0 / 60);
  EXPECT_EQ(engine->time().timeScale, 0.f);
  EXPECT_TRUE(engine->findAny("loadingS")->activeSelf());
  EXPECT_TRUE(engine->findAny("loadingad")->activeSelf());  // online: an ad may come
  EXPECT_FALSE(engine->findAny("loading")->activeSelf());
  EXPECT_NEAR(barWidth(), 0.8 / 60, 1e-6);  // its first frame ran too
  EXPECT_FLOAT_EQ(engine->findAny("bar")->localScale().y, 0.25f);
  // With the step above this makes 281 frames, a bar of about 281 x 0.8 / 60 = 3.75, and the game
  // is still held. Four more frames bring it to 3.8 and must release it.
  frames(4 * 60 + 40);  // 4.69 s
  EXPECT_EQ(engine->time().timeScale, 0.f);
  frames(4);
  EXPECT_EQ(engine->time().timeScale, 1.f);
  EXPECT_FALSE(engine->findAny("loadingS")->activeSelf());
  // The bar is past 1.88 for many frames, so a single entry shows that the ask is not repeated in
  // each of them.
  EXPECT_EQ(count("showads"), 1u);
  EXPECT_EQ(manager().statusOfBanner, ads::BannerStatus::Show);
  EXPECT_EQ(manager().interstitial, nullptr);
  EXPECT_EQ(server.counter().count("/ads/ad"), 0);
  // Enabled again, only the bar starts over; it does not run again.
  engine->findAny("Overlay")->setActive(false);
  // Switching the object off and on sets the bar to 0, but the finished run is remembered:
  // otherwise 60 frames would add 0.8 and time would be held again.
  engine->findAny("Overlay")->setActive(true);
  EXPECT_EQ(barWidth(), 0.f);
  frames(60);
  EXPECT_EQ(barWidth(), 0.f);
  EXPECT_EQ(engine->time().timeScale, 1.f);
}

TEST_F(PlacementsTest, LoadingAdOfflineShowsTheOfflineContentAndLeftHalfWayLetsTheNextSceneRun) {
  boot();
  // Set before the scene loads, since the overlay has picked its content by the end of its first
  // frame.
  engine->setNetworkReachable(false);
  loadScene("Loading", loadingOverlay());
  step(1.0 / 60);
  EXPECT_TRUE(engine->findAny("loading")->activeSelf());
  EXPECT_FALSE(engine->findAny("loadingad")->activeSelf());
  // About one second puts the bar near 0.81, far from its end, so the scene is left while time is
  // still held. The next scene has no overlay whose bar could finish and release it.
  frames(60);
  loadScene("Next", nlohmann::json::array());
  frames(1);
  EXPECT_EQ(engine->time().timeScale, 1.f);
}

TEST_F(PlacementsTest, OnlyTheFirstRewardedVideoLoadsAndItsRewardNamesTheFirstScene) {
  routes.setFaults({.closeAfter = 0.5});
  boot();
  auto placement = [](const char* kind) {
    return nlohmann::json::array({{{"name", "Rewarded"}, {"components", {{{"type", "RewardedVideo"}, {"activeScene", kind}}}}}});
  };
  loadScene("First", placement("Selection"));
  frames(50);  // 0.83 s of game time: not yet
  EXPECT_EQ(adRequests("test-rewarded-video"), 0);
  ASSERT_TRUE(untilLogged("RewardedAdLoaded event received"));
  EXPECT_EQ(adRequests("test-rewarded-video"), 1);

  loadScene("Second", placement("Level"));
  frames(120);
  EXPECT_EQ(adRequests("test-rewarded-video"), 1);
  // The message goes to the second scene's placement, yet the ad was loaded under Selection, so
  // the reward is SS and not LS.
  engine->sendMessage(*engine->find("Rewarded"), "ShowRewardedAd");
  ASSERT_TRUE(untilLogged("RewardedAdClosed event received"));
  EXPECT_TRUE(logged("onSuccess: SS"));
  EXPECT_FALSE(logged("onSuccess: LS"));
  // One ad a run: nothing loads it again.
  frames(120);
  EXPECT_EQ(adRequests("test-rewarded-video"), 1);
  engine->sendMessage(*engine->find("Rewarded"), "ShowRewardedAd");
  EXPECT_TRUE(logged("Rewarded ad is not ready yet"));
}

TEST_F(PlacementsTest, AdsInislizeStartsTheManagerAndShowsTheBanner) {
  boot();
  loadScene("Menu", nlohmann::json::array({{{"name", "Init"}, {"components", {{{"type", "ads_inislize"}}}}}}));
  // Set before any frame has run in this scene, so the Show found below must have been set
  // afterwards.
  manager().statusOfBanner = ads::BannerStatus::Hide;
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received"));
  frames(1);
  EXPECT_EQ(manager().statusOfBanner, ads::BannerStatus::Show);
  EXPECT_NE(drawn("TestAdBanner"), nullptr);
}

// Every format on screen in the test scene, tapped as a tester would. With
// ADS_TEST_SHOTS set to a folder, each is written there as a PNG to look at.
TEST_F(AdsTest, AdsTestPutsEveryFormatOnScreenFromItsControls) {
  routes.setFaults({.closeAfter = 1});
  boot();
  engine->loadSceneNow("Ads_Test");
  ASSERT_TRUE(untilLogged("Native ad loaded."));
  auto* m = &manager();
  ASSERT_TRUE(until([&] { return m->format<ads::MobAdsRewardedInterstitial>().rewardedInterstitialAd && m->format<ads::MobAdsAppOpen>().OpenAppAd && m->interstitial && m->interstitial->isLoaded(); }));
  ASSERT_TRUE(untilLogged("RewardedAdLoaded event received", 2));  // the manager's and the placement's
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received", 2));     // both banners, hidden as the scene wishes
  std::string error;
  auto frame = s2d::Offscreen::create(&error);
  ASSERT_TRUE(frame) << error;
  const char* shots = std::getenv("ADS_TEST_SHOTS");
  auto tap = [&](const std::string& name) {
    eng::GameObject* o = engine->find(name);
    // A failed ASSERT in a lambda leaves the lambda alone, not the test: the caller goes on after
    // a missing control.
    ASSERT_NE(o, nullptr) << name;
    // Press and release fall in separate frames so that the engine can see both states.
    engine->input().press(*engine->screenCentre(*o));
    frames(1);
    engine->input().release(*engine->screenCentre(*o));
    frames(2);
  };
  auto shot = [&](const std::string& name, const char* view) {
    EXPECT_NE(drawn(view), nullptr) << name;
    // Drawn even when no folder is set, so the renderer runs over these views in ordinary runs
    // too.
    frame->draw(*engine);
    if (shots) {
      EXPECT_TRUE(frame->save((std::filesystem::path(shots) / (name + ".png")).string(), &error)) << error;
    }
  };
  tap("BtnShowBanner");
  tap("BtnShowCustomBanner");
  frames(2);
  shot("banners_and_native", "TestAdBanner");
  EXPECT_NE(drawn("TestAdRectangle"), nullptr);
  EXPECT_NE(drawn("AdNativePanel"), nullptr);
  struct FullScreen {
    const char* control;
    const char* view;
  } formats[] = {{"BtnShowInterstitial", "TestAdInterstitial"},
                 {"BtnShowRewardedAd", "TestAdRewarded"},
                 {"BtnShowRewardedInterstitialAd", "TestAdRewardedInterstitial"},
                 {"BtnShowAppOpenAd", "TestAdAppOpen"},
                 {"BtnShowOpenAppAd_OpenAppDemo", "TestAdAppOpen"},
                 {"BtnShowRewardedAd_RewardedVideo", "TestAdRewarded"},
                 {"BtnShowRewardedAdWithCallbacks_AdsTest", "TestAdRewarded"}};
  for (const FullScreen& f : formats) {
    tap(f.control);
    ASSERT_TRUE(until([&] { return drawn(f.view) != nullptr; })) << f.control;
    frames(1);
    // Drops the Btn prefix: BtnShowInterstitial is saved as ShowInterstitial.png.
    shot(std::string(f.control).substr(3), f.view);
    // Two neighbouring rows open TestAdAppOpen: without this wait, the old ad would at once
    // satisfy the next row's wait for its view.
    ASSERT_TRUE(until([&] { return drawn(f.view) == nullptr; })) << f.control;
    // Wait for the reload, so the next control finds its ad.
    frames(30);
  }
  EXPECT_TRUE(logged("Ads_Test: reward paid"));
  EXPECT_TRUE(logged("onSuccess: GP"));
  tap("BtnHideNativeAd");
  shot("native_hidden", "AdNativePanel");  // filled and active, its canvas off
}

}  // namespace
