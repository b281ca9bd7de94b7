// Interstitials: the ordered identifiers, the counter, the show before the
// SDK is ready, a show that replaces a pending load, and the close.
#include "tests/ads/ads_fixture.h"

namespace {

using ads_testing::AdsTest;

// Follows an interstitial from the ordered list of units through load, show, open and close. Most
// tests turn the banner off, so that the requests and events they watch come from the interstitial
// alone. This line in the log marks a finished load: tests wait for it before showing, or count it
// to prove that replaced loads stay silent. Timing is driven by server delays set before boot and
// by counted frames of 1/60 s.
const char* kLoaded = "HandleInterstitialLoaded event received";

TEST_F(AdsTest, TheFirstTwoFailingLoadTheThirdResetTheCounterAndAfterCloseTheFirstIsTriedAgain) {
  routes.setFaults({.failUnits = {"int-1", "int-2"}});
  boot();
  loadManagerScene("Main_Menu", {{"bannerUsed", false}});
  ASSERT_TRUE(untilLogged(kLoaded));
  EXPECT_EQ(adRequests("int-1"), 1);
  EXPECT_EQ(adRequests("int-2"), 1);
  EXPECT_EQ(adRequests("int-3"), 1);
  // The third unit's success puts the counter back to the start of the list, which is why the load
  // after the close asks for int-1 again.
  EXPECT_EQ(manager().interstitialCounter, 0);
  EXPECT_TRUE(logged("HandleInterstitialFailedToLoad event received with message: No fill for unit int-2"));

  manager().ShowInterstitial();
  ASSERT_TRUE(untilLogged("HandleInterstitialOpened event received"));
  ASSERT_NE(drawn("TestAdClose"), nullptr);
  engine->input().press(*engine->screenCentre(*drawn("TestAdClose")));
  frames(1);
  engine->input().release(*engine->screenCentre(*drawn("TestAdClose")));
  ASSERT_TRUE(untilLogged("HandleInterstitialClosed event received"));
  ASSERT_TRUE(until([&] { return adRequests("int-1") == 2; }));
}

TEST_F(AdsTest, AListOfFiveNeverRequestsTheFourthOrFifth) {
  routes.setFaults({.failAll = "No fill"});
  boot();
  loadManagerScene("Main_Menu", {{"bannerUsed", false}, {"InterstitialIds", {"int-1", "int-2", "int-3", "int-4", "int-5"}}});
  // Failing units are asked again ever more slowly: 1, 2, 3, then 1 again after its wait.
  ASSERT_TRUE(until([&] { return adRequests("int-1") >= 2; }));
  // A second request for int-1 shows that the list has wrapped after three; three more seconds of
  // retries give a fourth unit the chance to appear if it ever could.
  frames(3 * 60);
  EXPECT_EQ(adRequests("int-4"), 0);
  EXPECT_EQ(adRequests("int-5"), 0);
  EXPECT_GE(adRequests("int-3"), 1);
}

TEST_F(AdsTest, ShowInterstitialBeforeTheSdkIsReadyShowsAndLoadsNothing) {
  routes.setFaults({.startNever = true});
  boot();
  loadManagerScene("Main_Menu");
  frames(5);
  manager().ShowInterstitial();
  frames(30);
  EXPECT_EQ(manager().interstitial, nullptr);
  EXPECT_EQ(server.counter().count("/ads/ad"), 0);
}

TEST_F(AdsTest, ShowInterstitialTwiceWhileLoadingReplacesThePendingLoad) {
  // The delay keeps each load pending long enough for the next show to replace it.
  routes.setFaults({.fillDelay = 0.3});
  boot();
  loadManagerScene("Main_Menu", {{"bannerUsed", false}});
  ASSERT_TRUE(until([&] { return manager().initialized(); }));
  ASSERT_TRUE(until([&] { return adRequests("int-1") == 1; }));
  // Kept only to compare addresses. It must not be followed after the show, which replaces the
  // object behind it.
  adsdk::InterstitialAd* first = manager().interstitial.get();
  manager().ShowInterstitial();
  EXPECT_NE(manager().interstitial.get(), first);
  ASSERT_TRUE(until([&] { return adRequests("int-1") == 2; }));
  manager().ShowInterstitial();
  ASSERT_TRUE(until([&] { return adRequests("int-1") == 3; }));
  ASSERT_TRUE(untilLogged(kLoaded));
  // A further second of frames gives the answers to the two replaced loads time to arrive, so the
  // count would catch them.
  frames(60);
  EXPECT_EQ(count(kLoaded), 1u);  // the replaced loads raise nothing
  EXPECT_TRUE(manager().interstitial->isLoaded());
}

TEST_F(AdsTest, HeadlessAFullScreenAdOpensAtTheNextDeferredStepAndClosesByItselfAfterTheServersTime) {
  routes.setFaults({.closeAfter = 1});
  boot();
  loadManagerScene("Main_Menu", {{"bannerUsed", false}});
  ASSERT_TRUE(untilLogged(kLoaded));
  manager().ShowInterstitial();
  // Its events come at the frame's deferred-event step, never inside the call.
  EXPECT_FALSE(logged("HandleInterstitialOpened event received"));
  frames(1);
  EXPECT_TRUE(logged("HandleInterstitialOpened event received"));
  frames(1);
  EXPECT_NE(drawn("TestAdInterstitial"), nullptr);
  // With the frame above, 51 frames or 0.85 s have passed since the opening, short of the 1 s set.
  // Twelve more make 63 frames, 1.05 s, and the ad has closed.
  frames(50);
  EXPECT_FALSE(logged("HandleInterstitialClosed event received"));
  frames(12);
  EXPECT_TRUE(logged("HandleInterstitialClosed event received"));
  EXPECT_EQ(drawn("TestAdInterstitial"), nullptr);
}

}  // namespace
