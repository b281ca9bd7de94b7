// The ad manager's life and start-up through the real SDK client and server.
#include "tests/ads/ads_fixture.h"

namespace {

using ads_testing::AdsTest;

// Covers the manager's start: which loads its flags cause, which instance survives a scene change,
// and how it behaves offline, without a server or with settings left empty. Outcomes are read from
// the engine's log and from the server's request counters, where one request to /ads/config stands
// for one start of the SDK. Network state has to be set before the scene loads, because the
// manager begins its start once it is in a scene.
TEST_F(AdsTest, StartsChildDirectedAndLoadsWhatItsFlagsSay) {
  boot();
  loadManagerScene("Main_Menu");
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received"));
  ASSERT_TRUE(untilLogged("HandleInterstitialLoaded event received"));
  EXPECT_TRUE(manager().initialized());
  EXPECT_TRUE(logged("Package Name IS :com.example.kids"));
  // The server answers only requests marked for a child, non-personalised, rated G.
  EXPECT_EQ(server.counter().lastQuery("/ads/ad").find("child=1&under_age=1&npa=1&rating=G") != std::string::npos, true)
      << server.counter().lastQuery("/ads/ad");
  EXPECT_EQ(adRequests("test-banner"), 1);
  EXPECT_EQ(adRequests("int-1"), 1);
  EXPECT_EQ(server.counter().count("/ads/ad"), 2);  // the custom banner's flag is off
  frames(1);
  EXPECT_NE(drawn("TestAdBanner"), nullptr);
  EXPECT_EQ(drawn("TestAdRectangle"), nullptr);
}

TEST_F(AdsTest, TheSecondSceneManagerDestroysItselfAndTheFirstStaysRegistered) {
  boot();
  engine->loadSceneNow("Main_Menu");
  ads::MobAdsNetwork* first = &manager();
  frames(2);
  engine->loadSceneNow("Selection");  // holds a manager of its own
  frames(2);
  EXPECT_EQ(ads::MobAdsNetwork::instance(*engine), first);
  EXPECT_EQ(engine->ads(), first);
  EXPECT_EQ(engine->behavioursOf<ads::MobAdsNetwork>().size(), 1u);
  // The line is logged as a manager starts, so a count of one shows that the second manager was
  // gone before it did any of its own start-up.
  EXPECT_EQ(count("Package Name IS :com.bluepoolgames.dolphinsplash"), 1u);
}

TEST_F(AdsTest, WithoutAPackageNameItSaysSoAndRateUsOpensTheStoreLinkWithTheNameEncoded) {
  boot();
  loadManagerScene("Main_Menu", {{"PackageName", ""}});
  frames(1);
  EXPECT_TRUE(logged("Error: Enter a valid package name in inspector view!"));  // the one line logged as an error
  ads_testing::PassingGate gate;
  engine->setGrownUpGate(&gate);
  // RateUs reads the name when called, so it can be set after the start. The & and = become %26
  // and %3D, which keeps x=1 from turning into a parameter of its own.
  manager().PackageName = "com.example.kids&x=1";
  manager().RateUs();
  EXPECT_EQ(gate.asked, 1);
  // The name is only ever a value of the link.
  EXPECT_TRUE(logged("Open URL: https://play.google.com/store/apps/details?id=com.example.kids%26x%3D1"));
}

TEST_F(AdsTest, OfflineAtLaunchOnlineTwelveSecondsLaterStartsAtTheRetryAfterFifteen) {
  boot();
  engine->setNetworkReachable(false);
  loadManagerScene("Main_Menu");
  frames(12 * 60);
  engine->setNetworkReachable(true);
  // 720 frames and then 178 make 898, or 14.97 s. The network has been back for almost 3 s, yet
  // nothing starts before the scheduled retry.
  frames(3 * 60 - 2);  // 14.97 s: the retry at 15 s has not come yet
  EXPECT_FALSE(manager().initialized());
  EXPECT_EQ(server.counter().count("/ads/config"), 0);
  ASSERT_TRUE(until([&] { return manager().initialized(); }));
  EXPECT_GE(engine->time().unscaledTime, 15.0);
  EXPECT_EQ(server.counter().count("/ads/config"), 1);
}

TEST_F(AdsTest, SeveralStartsWhileOfflineKeepOneRetry) {
  boot();
  engine->setNetworkReachable(false);
  loadManagerScene("Main_Menu");
  frames(1);
  for (int i = 0; i < 3; ++i) manager().InitializeAds();
  // Set by the call itself, while the SDK is still waiting for a network; initialized() is what
  // tells that the start has finished.
  EXPECT_TRUE(manager().initializedCalled);
  engine->setNetworkReachable(true);
  ASSERT_TRUE(until([&] { return manager().initialized(); }));
  frames(10);
  // Four start attempts were made offline; had each kept its own retry, more than one config
  // request would be counted.
  EXPECT_EQ(server.counter().count("/ads/config"), 1);
}

TEST_F(AdsTest, WithoutTheServerStartFailsQuietlyAndEveryLoadReportsWhy) {
  // Started and stopped only to obtain a local address with a port on which nothing listens any
  // more.
  testserver::TestServer down;
  ASSERT_TRUE(down.start());
  std::string url = down.url();
  down.stop();  // nothing listens there now
  boot(url);
  loadManagerScene("Main_Menu");
  ASSERT_TRUE(untilLogged("HandleFailedToReceiveAd event received with message: Network error: couldn't connect"));
  // Three failures, one for each identifier in the fixture's list, as each failure moves on to the
  // next.
  ASSERT_TRUE(untilLogged("HandleInterstitialFailedToLoad event received with message: Network error: couldn't connect", 3));
  // True although the server never answered: the start counts as finished, so the loads go out and
  // report their own errors.
  EXPECT_TRUE(manager().initialized());
  frames(60);  // the game goes on
}

TEST_F(AdsTest, AnEmptyInterstitialListLogsOnceAndLoadsNothing) {
  boot();
  loadManagerScene("Main_Menu", {{"InterstitialIds", nlohmann::json::array()}, {"bannerUsed", false}});
  ASSERT_TRUE(until([&] { return manager().initialized(); }));
  manager().ShowInterstitial();
  frames(5);
  // One line for each attempt: the load at start and the one made by ShowInterstitial.
  EXPECT_EQ(count("MobAdsNetwork: InterstitialIds is empty, no interstitial is loaded"), 2u);
  EXPECT_EQ(server.counter().count("/ads/ad"), 0);
}

}  // namespace
