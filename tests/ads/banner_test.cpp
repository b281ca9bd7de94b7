// Banners: the wish recorded before the SDK or the banner is ready, the level
// start's step, and every way a load can fail.
#include "tests/ads/ads_fixture.h"

namespace {

using ads::BannerStatus;
using ads_testing::AdsTest;

TEST_F(AdsTest, HideThenShowBeforeTheSdkIsReadyShowsTheBannerWhenItLoads) {
  routes.setFaults({.startDelay = 0.2});
  boot();
  loadManagerScene("Main_Menu");
  frames(1);
  manager().HideBanner();
  manager().ShowBanner();
  EXPECT_FALSE(manager().initialized());
  EXPECT_EQ(manager().bannerView, nullptr);  // only the wish was recorded
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received"));
  frames(1);
  EXPECT_NE(drawn("TestAdBanner"), nullptr);
}

TEST_F(AdsTest, ShowThenHideWhileTheBannerLoadsHidesItWhenItLoads) {
  routes.setFaults({.fillDelay = 0.3});
  boot();
  loadManagerScene("Main_Menu");
  ASSERT_TRUE(until([&] { return manager().initialized(); }));
  manager().ShowBanner();
  manager().HideBanner();
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received"));
  frames(2);
  EXPECT_EQ(manager().statusOfBanner, BannerStatus::Hide);
  EXPECT_EQ(drawn("TestAdBanner"), nullptr);
  manager().ShowBanner();  // the same view shows again; nothing new is requested
  frames(1);
  EXPECT_NE(drawn("TestAdBanner"), nullptr);
  EXPECT_EQ(adRequests("test-banner"), 1);
}

TEST_F(AdsTest, ShowBannerWithItsFlagOffRequestsItOnTheSpot) {
  boot();
  loadManagerScene("Main_Menu", {{"bannerUsed", false}});
  ASSERT_TRUE(until([&] { return manager().initialized(); }));
  EXPECT_EQ(manager().bannerView, nullptr);
  manager().HideBanner();  // with nothing requested only the wish changes
  EXPECT_EQ(manager().bannerView, nullptr);
  manager().ShowBanner();
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received"));
  frames(1);
  EXPECT_NE(drawn("TestAdBanner"), nullptr);
}

// The level start's banner step, through a real level scene.
TEST_F(AdsTest, ALevelStartedBeforeTheSdkIsReadyLeavesTheWishAndOneAfterHidesTheBanner) {
  routes.setFaults({.startDelay = 0.3});
  boot();
  loadManagerScene("Main_Menu");
  frames(1);
  engine->loadSceneNow("Level_1");
  frames(2);
  EXPECT_EQ(manager().statusOfBanner, BannerStatus::Show);
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received"));
  frames(1);
  EXPECT_NE(drawn("TestAdBanner"), nullptr);  // the wish was Show

  engine->loadSceneNow("Level_2");
  frames(2);
  EXPECT_EQ(manager().statusOfBanner, BannerStatus::Hide);
  EXPECT_EQ(drawn("TestAdBanner"), nullptr);
}

struct Failure {
  const char* name;
  testserver::AdFaults faults;
  const char* message;
};

class BannerFailures : public AdsTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(BannerFailures, ReportTheirMessageAndTheGameGoesOn) {
  routes.setFaults(GetParam().faults);
  boot("", 0.5);
  loadManagerScene("Main_Menu", {{"intersitialUsed", false}});
  ASSERT_TRUE(untilLogged(std::string("HandleFailedToReceiveAd event received with message: ") + GetParam().message));
  EXPECT_TRUE(manager().initialized());
  EXPECT_NE(manager().bannerView, nullptr);  // the view stays; no new request is made
  frames(120);
  EXPECT_EQ(adRequests("test-banner"), 1);
  EXPECT_EQ(drawn("TestAdBanner"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    , BannerFailures,
    ::testing::Values(Failure{"Http500", {.status = 500}, "Ad server answered HTTP 500"},
                      Failure{"SlowPastTheTimeout", {.fillDelay = 2}, "Network error: timed out"},
                      Failure{"NoFill", {.failUnits = {"test-banner"}}, "No fill for unit test-banner"},
                      Failure{"BrokenCreative", {.brokenCreative = true}, "Creative: not a PNG image"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
