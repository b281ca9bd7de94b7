// What the player sees of the test ads, drawn by the same renderer as the
// game's screenshots, and where a tap on one leads.
#include "sprite2d/render/offscreen.h"
#include "tests/ads/ads_fixture.h"

namespace {

using ads_testing::AdsTest;

uint32_t red(uint32_t argb) { return (argb >> 16) & 0xff; }
uint32_t blue(uint32_t argb) { return argb & 0xff; }

TEST_F(AdsTest, BannerTopRectangleBottomLeftAndTheInterstitialOverEverything) {
  boot();
  loadManagerScene("Main_Menu", {{"customBannerUsed", true}});
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received", 2));
  ASSERT_TRUE(untilLogged("HandleInterstitialLoaded event received"));
  frames(1);
  std::string error;
  auto frame = s2d::Offscreen::create(&error);
  ASSERT_TRUE(frame) << error;
  frame->draw(*engine);
  // The banner's warm strip across the top, the rectangle's green hills bottom-left,
  // and nothing of either beside them (the scene has no camera: black).
  EXPECT_GT(red(frame->pixelAt(480, 620)), 200u);
  EXPECT_GT(red(frame->pixelAt(950, 620)), 200u);
  EXPECT_EQ(frame->pixelAt(480, 560) & 0xffffff, 0u);
  uint32_t hill = frame->pixelAt(150, 20);
  EXPECT_GT((hill >> 8) & 0xff, red(hill));
  EXPECT_EQ(frame->pixelAt(320, 20) & 0xffffff, 0u);

  manager().ShowInterstitial();
  frames(1);
  frame->draw(*engine);
  EXPECT_GT(blue(frame->pixelAt(480, 560)), 150u);  // its sky covers the whole screen
  EXPECT_GT(blue(frame->pixelAt(150, 20)), 100u);   // over the rectangle too
  EXPECT_NE(drawn("TestAdInterstitialLabelText"), nullptr);
}

TEST_F(AdsTest, ATapOnTheBannerLeavesOnlyThroughTheGrownUpGate) {
  boot();
  ads_testing::PassingGate gate;
  engine->setGrownUpGate(&gate);
  loadManagerScene("Main_Menu", {{"intersitialUsed", false}});
  ASSERT_TRUE(untilLogged("HandleAdLoaded event received"));
  frames(1);
  eng::GameObject* creative = drawn("TestAdBannerCreative");
  ASSERT_NE(creative, nullptr);
  eng::Vec2 at = *engine->screenCentre(*creative);
  engine->input().press(at);
  frames(1);
  engine->input().release(at);
  frames(3);
  EXPECT_EQ(gate.asked, 1);
  EXPECT_TRUE(logged("Open URL: https://example.com/test-ad?unit=test-banner"));
  EXPECT_TRUE(logged("HandleAdOpened event received"));
  EXPECT_TRUE(logged("HandleAdClosed event received"));
}

TEST(DecodeCreative, RefusesWhatIsNoPngAndPicturesTooLargeBeforeDecoding) {
  // A PNG header claiming 100000 x 10 pixels: refused by its header alone.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01\x86\xa0\0\0\0\x0a", 24);
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {{"", "not a PNG image"},
               {"GIF89a and the rest of a picture", "not a PNG image"},
               {huge, "image of 100000 x 10 pixels is refused (at most 2048 a side)"},
               {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10garbage", 31), nullptr}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(adsdk::decodeCreative(c.bytes, 2048, &error), nullptr);
    if (c.error) EXPECT_EQ(error, c.error);
    else EXPECT_TRUE(error.starts_with("broken PNG image")) << error;
  }
}

}  // namespace
