// The ad manager's life and start-up through the real SDK client and server.
#include "tests/ads/ads_fixture.h"

namespace {

using ads_testing::AdsTest;

TEST_F(AdsTest, StartsAndLoadsTheBannerAndTheFirstInterstitial) {
  boot();
  loadManagerScene("Main_Menu");
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received"));
  ASSERT_TRUE(untilLogged("HandleInterstitialLoaded event received"));
  EXPECT_TRUE(manager().initialized());
  EXPECT_TRUE(logged("Package Name IS :com.example.kids"));
  EXPECT_EQ(adRequests("int-1"), 1);
  frames(1);
  EXPECT_NE(drawn("TestAdBanner"), nullptr);
}

}  // namespace
