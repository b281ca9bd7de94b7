// The window's icon file: what the cook writes reads back pixel for pixel,
// and a damaged file is refused with a reason rather than trusted.
#include <gtest/gtest.h>

#include "app/window_icon.h"
#include "engine/assets.h"

namespace {

TEST(WindowIcon, ReadsBackWhatWasWrittenWhateverTheRowPitch) {
  // 3 × 3 pixels in rows of 4: the cook reads SDL surfaces, whose rows may be padded.
  const std::vector<uint32_t> rows{0xff000001, 0xff000002, 0xff000003, 0xdeadbeef,  //
                                   0x80ff0000, 0x8000ff00, 0x800000ff, 0xdeadbeef,  //
                                   0x00000000, 0xffffffff, 0x12345678, 0xdeadbeef};
  const std::string bytes = app::encodeWindowIcon(rows.data(), 3, 16);
  std::string error;
  auto icon = app::decodeWindowIcon(bytes, &error);
  ASSERT_TRUE(icon) << error;
  EXPECT_EQ(icon->size, 3);
  EXPECT_EQ(icon->argb, (std::vector<uint32_t>{0xff000001, 0xff000002, 0xff000003, 0x80ff0000, 0x8000ff00,
                                               0x800000ff, 0x00000000, 0xffffffff, 0x12345678}));
}

TEST(WindowIcon, RefusesADamagedFile) {
  const std::vector<uint32_t> px(4, 0xff00ff00);
  const std::string good = app::encodeWindowIcon(px.data(), 2, 8);
  auto withSide = [&](uint32_t side) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((side >> (8 * i)) & 0xff);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "not a window icon"},
      {"another magic", "PNG!" + good.substr(4), "not a window icon"},
      {"cut short", good.substr(0, good.size() - 1), "should be 24 bytes, is 23"},
      {"one byte more", good + "x", "should be 24 bytes, is 25"},
      {"side 0", withSide(0), "out of range"},
      {"a side too big to allocate", withSide(0xffffffffu), "out of range"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(app::decodeWindowIcon(c.bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

TEST(WindowIcon, TheBuildCooksOneAtTheWindowSize) {
  std::string error;
  auto icon = app::readWindowIcon(eng::cookedDir() / "window_icon.bin", &error);
  ASSERT_TRUE(icon) << error;
  EXPECT_EQ(icon->size, app::kWindowIconSize);
  // The corners are the rounded tile's transparent outside, the middle is drawn.
  EXPECT_EQ(icon->argb.front() >> 24, 0u);
  EXPECT_EQ(icon->argb[icon->argb.size() / 2 + icon->size / 2] >> 24, 0xffu);
}

}  // namespace
