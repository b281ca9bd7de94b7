// Reading the feed body and its entries, store addresses, and the checks on
// downloaded images; no server needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/ui/image_decode.h"
#include "promo/icon_ad.h"

namespace {

using promo::IconAd;

// Keeps the order of the records, so comparing the result with == checks both which entries
// survived and their order.
std::vector<int> ids(const std::vector<IconAd>& ads) {
  std::vector<int> out;
  for (auto& a : ads) out.push_back(a.id);
  return out;
}

TEST(FeedBody, PiecesBetweenBracesBecomeRecordsInFeedOrder) {
  struct Case {
    const char* body;
    std::vector<int> ids;
    size_t lines;  // one per kind of fault, not per entry
  };
  // Bodies are cut at each '}', whatever it closes. In the nested case entry 2 loses its outer
  // brace and the next piece is empty: both are invalid JSON, so they share one line. Text after
  // the last '}' is dropped without a line.
  const Case cases[] = {
      {R"([{"id":1},{"id":2}])", {1, 2}, 0},
      {"[\n  {\"id\": 1},\n  {\"id\": 2}\n]\n", {1, 2}, 0},  // pretty-printed
      {"[]", {}, 0},
      {"no braces at all", {}, 0},
      {"", {}, 0},
      {R"([{"id":1},{"id":2, "nested": {"x": 1}},{"id":3}])", {1, 3}, 1},  // a '}' inside ends its object early
      {R"([{"id":1},{"id":oops},{"id":3}])", {1, 3}, 1},                 // not JSON: skipped, neighbours kept
      {R"([{"id":1},{"id":"7"},{"id":3.5},{"id":3}])", {1, 3}, 1},        // wrong types
      {R"([{"id":1},{"id":"7"},{"id":oops},{"active":1},{"id":3.5}])", {1}, 3},  // three kinds
      {R"([{"id":1},{"id":4294967296},{"id":3}])", {1, 3}, 1},            // id past 32 bits
      {R"(xx{"id":5}]trailing}ignored)", {}, 1},  // only one character before an object is dropped
      {"}}", {}, 1},
  };
  for (const Case& c : cases) {
    // A fresh log for each case, so the line count holds only that body's faults.
    eng::Log log;
    std::vector<IconAd> ads = promo::parseFeed(c.body, log);
    EXPECT_EQ(ids(ads), c.ids) << c.body;
    EXPECT_EQ(log.recent().size(), c.lines) << c.body;
  }
}

TEST(FeedBody, AFloodOfBrokenEntriesIsOneLine) {
  // 250 KB of '}' wrote 250,009 lines, one per entry.
  eng::Log log;
  // Each '}' ends an empty piece, which counts as an entry that is not valid JSON.
  EXPECT_TRUE(promo::parseFeed(std::string(250'000, '}'), log).empty());
  ASSERT_EQ(log.recent().size(), 1u);
  EXPECT_EQ(log.recent().front(), "Icon feed: 250000 entries skipped (the first is entry 1): not valid JSON");
}

TEST(FeedBody, AFullEntryFillsEveryFieldAndMissingKeysKeepDefaults) {
  eng::Log log;
  auto ads = promo::parseFeed(
      R"([{"id": 4, "bundle_id": "com.x.y", "image_url": "u", "active": true, "image_link": "http://h/i.png",
           "hit_link": "http://h/hit", "extra": [1, 2]},
          {"id": 9, "active": false}])",
      log);
  ASSERT_EQ(ads.size(), 2u);
  EXPECT_EQ(ads[0].bundle_id, "com.x.y");
  EXPECT_EQ(ads[0].image_url, "u");
  EXPECT_TRUE(ads[0].active);
  EXPECT_EQ(ads[0].image_link, "http://h/i.png");
  EXPECT_EQ(ads[0].hit_link, "http://h/hit");
  // Parsing alone never makes a record ready, even with every key present.
  EXPECT_FALSE(ads[0].ready);
  EXPECT_EQ(ads[1].id, 9);
  EXPECT_EQ(ads[1].bundle_id, "");
  EXPECT_EQ(ads[1].image_link, "");
  EXPECT_FALSE(ads[1].active);
  EXPECT_TRUE(log.recent().empty());
  // A single entry must be a JSON object, and a key of the wrong type refuses it whole instead of
  // falling back to the default.
  EXPECT_FALSE(IconAd::CreateIconFromJSON("[1]").has_value());
  EXPECT_FALSE(IconAd::CreateIconFromJSON(R"({"active": "yes"})").has_value());
}

TEST(StorePage, TheBundleIdCannotChangeTheAddress) {
  IconAd ad;
  // Left unescaped, '&' would start a second id parameter and '#' would cut off the rest as a
  // fragment.
  ad.bundle_id = "com.kids.game&id=evil#frag";
  EXPECT_EQ(ad.storePage(), std::string(promo::kStorePagePrefix) + "com.kids.game%26id%3Devil%23frag");
  ad.bundle_id = "com.kids_game-2.x~y";
  EXPECT_EQ(ad.storePage(), std::string(promo::kStorePagePrefix) + "com.kids_game-2.x~y");
  // Escaping works byte by byte: é is two bytes in UTF-8, so it becomes two escapes.
  EXPECT_EQ(eng::percentEncode("a b/é"), "a%20b%2F%C3%A9");
}

// Builds a PNG that is valid only up to its header: the size can be read, but decoding must fail.
std::string png(uint32_t w, uint32_t h) {
  // The length is given because the literal holds zero bytes; without it the string would end
  // after the 8-byte signature.
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG sizes are big-endian: 1025 becomes 00 00 04 01.
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xff);
  b += std::string("\x08\x06\0\0\0", 5);
  return b + "rest of a file";
}

TEST(IconImage, SizesAreReadFromTheHeaderAndCheckedBeforeDecoding) {
  // The size reader must step over the FF E0 segment, whose length of 4 includes its own two
  // bytes, to reach FF C0. Height comes before width there: 01 02 is 258, 03 04 is 772.
  std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04xx\xFF\xC0\x00\x11\x08\x01\x02\x03\x04", 18);  // 772 wide, 258 high
  // GIF sizes are little-endian: 05 04 is 0x0405, or 1029.
  std::string gif("GIF89a\x05\x04\x03\x00", 10);                         // 1029 wide, 3 high
  struct Case {
    std::string bytes;
    int w, h;
  };
  for (const Case& c : {Case{png(1025, 4), 1025, 4}, Case{jpeg, 772, 258}, Case{gif, 1029, 3}}) {
    auto size = eng::peekImageSize(c.bytes);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, c.w);
    EXPECT_EQ(size->height, c.h);
  }
  struct Refused {
    std::string bytes;
    const char* why;
  };
  // The oversized PNGs have no pixel data either, so getting the size message rather than "broken
  // image" shows that the bound is checked first.
  for (const Refused& r : {Refused{png(1025, 10), "1025 x 10 pixels is over 1024 x 1024"},
                           Refused{png(10, 1025), "10 x 1025 pixels is over 1024 x 1024"},
                           Refused{png(100000, 100000), "100000 x 100000 pixels is over 1024 x 1024"},
                           Refused{gif, "1029 x 3 pixels is over 1024 x 1024"},
                           Refused{png(16, 16), "broken image"},  // a header, then no pixel data
                           Refused{"<svg width='9'/>", "not a PNG, JPEG or GIF image"},
                           Refused{"", "not a PNG, JPEG or GIF image"}}) {
    std::string why;
    EXPECT_EQ(eng::decodeImage(r.bytes, 1024, &why), nullptr);
    // Only the start is compared, so a reason may carry further detail after it.
    EXPECT_EQ(why.substr(0, std::string(r.why).size()), r.why);
  }
}

}  // namespace
