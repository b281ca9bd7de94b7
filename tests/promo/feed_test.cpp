// The feed fetched from the test server: records in feed order, images made
// into sprites, waits between attempts, and the bounds on what comes back.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/promo/promo_fixture.h"

namespace {

using promo_test::FeedServer;
using promo_test::firstScene;
using promo_test::PromoTest;
using testserver::Fault;

constexpr double kFrame = 1.0 / 60;

TEST_F(PromoTest, TheFeedGivesRecordsInFeedOrderWithTheirSprites) {
  server.routes.setFeedBody(R"([{"id": 1, "bundle_id": "com.a.b", "image_url": "x", "active": true,
      "image_link": "{base}/icons/turtle.png", "hit_link": "{base}/hit/turtle"}, {"id": 2, "active": false}])");
  start(firstScene(server.url("/feed")));
  ASSERT_TRUE(settle());
  auto& ads = feed().fetchedAds;
  ASSERT_EQ(ads.size(), 2u);
  EXPECT_EQ(ads[0].id, 1);
  EXPECT_EQ(ads[0].bundle_id, "com.a.b");
  ASSERT_TRUE(ads[0].ready);
  EXPECT_EQ(ads[0].myTexture->width(), 128);
  EXPECT_EQ(ads[0].spriteRunTime->rect.w, 128);
  EXPECT_FLOAT_EQ(ads[0].spriteRunTime->pivot.x, 0.5f);
  EXPECT_FLOAT_EQ(ads[0].spriteRunTime->pixelsPerUnit, 100);
  EXPECT_EQ(ads[1].id, 2);
  EXPECT_EQ(ads[1].bundle_id, "");
  EXPECT_FALSE(ads[1].active);
  EXPECT_FALSE(ads[1].ready);
  EXPECT_EQ(server.counter.count("/feed"), 1);
  EXPECT_EQ(server.counter.count("/icons/turtle.png"), 1);  // an inactive record's icon is never fetched
  // Fetched once per run: nothing more goes out however long the game runs.
  size_t requests = sent->size();
  frames(600);
  EXPECT_EQ(sent->size(), requests);
}

TEST_F(PromoTest, AFailedFetchIsAskedAgainAfterTheGrowingWait) {
  struct Case {
    Fault fault;
    // Must be shorter than the server's delay in the Slow case, so that the timeout is what ends
    // the request.
    double timeout;  // the game's request timeout, seconds
    const char* why;
  };
  const Case cases[] = {
      {Fault::NotFound, 15, "HTTP 404"},  {Fault::ServerError, 15, "HTTP 500"}, {Fault::CutOff, 15, "cut off"},
      {Fault::Slow, 0.2, "timed out"},   {Fault::NoAnswer, 0.2, "timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    server.routes.setFeedFault(c.fault);
    server.routes.setDelay(1);
    std::string scene = firstScene(server.url("/feed"));
    // Inserts the timeout as one more key before "fetchURL", replacing nothing. The scene text
    // must contain that key: without it find gives npos and replace throws.
    scene.replace(scene.find("\"fetchURL\""), 0, "\"requestTimeout\": " + std::to_string(c.timeout) + ", ");
    start(scene);
    // Three requests give two complete gaps to measure, and show that the first two have failed.
    ASSERT_TRUE(runUntil([&] { return sent->size() >= 3; }));
    auto& s = *sent;
    for (size_t i = 0; i < 2; ++i) {
      // An answer with a bad status leaves the error text empty, while a broken or timed out
      // request fills it; both are brought to one string to compare with the case.
      EXPECT_EQ(s[i].error.empty() ? "HTTP " + std::to_string(s[i].status) : s[i].error, c.why);
      // The next request waits 1 s, then 2 s, of game time after the answer.
      EXPECT_NEAR(s[i + 1].sentAt - s[i].answeredAt, static_cast<double>(i + 1), 2 * kFrame);
    }
    // This is the line of the second failure: the wait it announces is the 2 s gap measured above.
    EXPECT_TRUE(engine->log().contains("Icon feed " + server.url("/feed") + " not fetched (" + c.why +
                                       "); asking again in 2 s"));
    EXPECT_FALSE(feed().adsFetched);
    // With the fault lifted, the game must recover by its own next attempt; nothing here restarts
    // the fetch.
    server.routes.setFeedFault(Fault::None);
    ASSERT_TRUE(runUntil([&] { return feed().adsFetched; }));
    EXPECT_EQ(feed().fetchedAds.size(), 4u);
    engine.reset();
  }
}

TEST_F(PromoTest, OfflineTheNetworkIsLookedAtWithGrowingWaits) {
  // Looks fall at 0, 1, 3, 6, 10, 15, 21, 28 and 36 s: the request goes out at
  // the first look after the network comes back.
  struct Case {
    // Both in seconds of game time. Each wait is one second longer than the last, so a network
    // back at 30 s, just after the look at 28 s, is noticed only at 36 s.
    double backAt, requestAt;
  };
  for (Case c : {Case{0.5, 1}, Case{2, 3}, Case{5, 6}, Case{9, 10}, Case{14, 15}, Case{20, 21}, Case{27, 28},
                 Case{30, 36}}) {
    SCOPED_TRACE(c.backAt);
    // Started with the network unreachable, so no request may go out before the switch below.
    start(firstScene(server.url("/feed")), false);
    while (engine->time().time < c.backAt) frames(1);
    engine->setNetworkReachable(true);
    ASSERT_TRUE(runUntil([&] { return !sent->empty(); }));
    EXPECT_NEAR(sent->front().sentAt, c.requestAt, 2 * kFrame);
    EXPECT_TRUE(logged("Icon feed").empty());  // waiting for the network says nothing
    engine.reset();
  }
}

TEST_F(PromoTest, AFeedBodyOverTheBoundIsRefused) {
  std::string entry = R"([{"id": 1, "active": true, "image_link": "{base}/icons/turtle.png"}])";
  start(firstScene(server.url("/feed")));
  // Spaces after a valid feed bring it to one byte over 256 KiB, so size is the only thing wrong
  // with it.
  server.routes.setFeedBody(entry + std::string(256 * 1024 + 1 - entry.size(), ' '));
  // A second request means the first was answered and refused, and that an oversized body is
  // retried like other failures.
  ASSERT_TRUE(runUntil([&] { return sent->size() >= 2; }));
  EXPECT_EQ((*sent)[0].error, "too large");
  EXPECT_FALSE(feed().adsFetched);
  // Exactly at the bound is fine (the served body holds the address, so pad that).
  std::string served = "[{\"id\": 1, \"active\": true, \"image_link\": \"" + server.url("") + "/icons/turtle.png\"}]";
  // Exactly 262144 bytes. The game is still running and picks this body up on a later attempt.
  server.routes.setFeedBody(served + std::string(256 * 1024 - served.size(), ' '));
  ASSERT_TRUE(runUntil([&] { return feed().adsFetched; }));
  EXPECT_EQ(feed().fetchedAds.size(), 1u);
}

class FeedImagesTest : public PromoTest {
 protected:
  // Serves the tests' own images in place of the default ones. The two strings join at compile
  // time, so DOLPHIN_TEST_DIR must be a string literal.
  FeedImagesTest() : PromoTest(DOLPHIN_TEST_DIR "/promo/fixtures") {}
};

TEST_F(FeedImagesTest, OneBadImageLeavesTheOthersReady) {
  struct Case {
    std::string link;  // the second record's image
    Fault fault;       // on the icon "edge"
    bool ready;
    // Start of the reason expected in the log; unused when the image is ready.
    const char* why;
  };
  const Case cases[] = {
      {"{base}/icons/edge.png", Fault::None, true, ""},  // 1024 wide: just inside the bound
      {"{base}/icons/wide.png", Fault::None, false, "1025 x 2 pixels is over 1024 x 1024"},
      {"{base}/icons/missing.png", Fault::None, false, "HTTP 404"},
      {"javascript:alert(1)", Fault::None, false, "not an http or https address"},
      {"file:///etc/passwd", Fault::None, false, "not an http or https address"},
      {"{base}/icons/edge.png", Fault::BrokenImage, false, "broken image"},
      {"{base}/icons/edge.png", Fault::CutOff, false, "cut off"},
      {"{base}/icons/edge.png", Fault::ServerError, false, "HTTP 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link + " " + c.why);
    // The fault is tied to "edge", so the first record's image is served whole in each case.
    server.routes.setImageFault(c.fault, "edge");
    server.routes.setFeedBody(R"([{"id": 1, "active": true, "image_link": "{base}/icons/good.png"},
                                  {"id": 2, "active": true, "image_link": ")" + c.link + R"("}])");
    start(firstScene(server.url("/feed")));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(feed().fetchedAds[0].ready);
    EXPECT_EQ(feed().fetchedAds[1].ready, c.ready);
    // The log names the address actually requested, so "{base}", six characters, is swapped for
    // the server's address. The other links are logged as the feed gave them.
    std::string link = c.link[0] == '{' ? server.url(c.link.substr(6)) : c.link;
    auto lines = logged("Icon image");
    // One line for the bad image and none for the good one. An ASSERT, because lines[0] is read
    // next.
    ASSERT_EQ(lines.size(), c.ready ? 0u : 1u);
    if (!c.ready) {
      EXPECT_TRUE(lines[0].starts_with("Icon image of record 2 (" + link + ") not used: " + c.why)) << lines[0];
    }
    engine.reset();
  }
}

TEST_F(FeedImagesTest, OnlyTheIconsViewsShowAreFetchedAndTheirPixelsAreBounded) {
  // 300 records of 1024 x 1024 icons: every icon fetched and kept took the
  // game to 400-600 MB. The scene's views show records 1 and 2, and ten
  // more views show records 10 to 19.
  std::string body = "[";
  for (int id = 1; id <= 300; ++id)
    body += (id > 1 ? ", " : "") + std::string(R"({"id": )") + std::to_string(id) +
            R"(, "active": true, "image_link": "{base}/icons/big.png"})";
  server.routes.setFeedBody(body + "]");
  std::string more;
  for (int id = 10; id < 20; ++id) more += (id > 10 ? ", " : "") + promo_test::view("icon_" + std::to_string(id), id);
  start(firstScene(server.url("/feed"), more));
  ASSERT_TRUE(settle());
  frames(120);  // the views look again: nothing more is fetched
  ASSERT_EQ(feed().fetchedAds.size(), 300u);
  EXPECT_EQ(server.counter.count("/icons/big.png"), static_cast<int>(promo::kMaxIcons));
  // 4 MiB of pixels each: the first four answers fit in the bound.
  size_t ready = 0;
  for (const auto& ad : feed().fetchedAds) ready += ad.ready;
  EXPECT_EQ(ready, 4u);
  auto refused = logged("Icon image of record");
  ASSERT_EQ(refused.size(), 4u);
  for (const std::string& line : refused)
    EXPECT_TRUE(line.ends_with("(" + server.url("/icons/big.png") + ") not used: the icons' 16 MiB of pixels are taken"))
        << line;
  EXPECT_EQ(logged("Icon of record").size(), 4u);  // 16 to 19: over the number of icons kept
  EXPECT_TRUE(engine->log().contains("Icon of record 19 not fetched: 8 icons are the most kept"));
}

}  // namespace
