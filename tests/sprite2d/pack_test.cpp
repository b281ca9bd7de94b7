// Atlas packing: frames never overlap or touch, stay inside the atlas and its
// size limit, and mixed sizes (full-width backgrounds beside small icons) waste
// little of the atlas, since every atlas pixel is decoded at start-up.
#include <gtest/gtest.h>

#include "tools/artcook/pack.h"

namespace {

using artcook::PackLayout;
using artcook::PackSize;

// Checks a layout against the sizes it was made from, for the test that packs sound inputs and
// then measures how much of the atlas they cover; a second test covers inputs that must give no
// layout. Rects are matched to sizes by index, so the packer has to keep the input order, and the
// counts are asserted first to keep the indexing in range.
void expectSound(const std::vector<PackSize>& sizes, const PackLayout& l, int padding, int maxSide) {
  ASSERT_EQ(l.rects.size(), sizes.size());
  EXPECT_LE(l.width, maxSide);
  EXPECT_LE(l.height, maxSide);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const auto& a = l.rects[i];
    EXPECT_EQ(a.w, sizes[i].w);
    EXPECT_EQ(a.h, sizes[i].h);
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.w, l.width);
    EXPECT_LE(a.y + a.h, l.height);
    for (size_t j = i + 1; j < sizes.size(); ++j) {
      const auto& b = l.rects[j];
      // One clear side is enough. With padding 2, a frame 100 wide at x 0 lets its right neighbour
      // start at 102 or later.
      bool apart = a.x + a.w + padding <= b.x || b.x + b.w + padding <= a.x || a.y + a.h + padding <= b.y ||
                   b.y + b.h + padding <= a.y;
      EXPECT_TRUE(apart) << "frames " << i << " and " << j << " overlap or touch";
    }
  }
}

TEST(AtlasPacking, FramesStayApartInsideTheAtlasAndWasteLittle) {
  struct Case {
    const char* what;
    std::vector<PackSize> sizes;
    double minFill;  // share of the atlas the frames cover
  };
  // A single 100 x 50 frame at 0.99 leaves no room for an outer border: 2 pixels all round would
  // make 104 x 54 and a fill of 0.89.
  const std::vector<Case> cases = {
      {"one frame", {{100, 50}}, 0.99},
      {"equal icons", std::vector<PackSize>(16, {130, 130}), 0.85},
      {"backgrounds and icons",
       {{960, 340}, {960, 340}, {960, 90}, {60, 640}, {160, 240}, {180, 90}, {180, 90}, {90, 90}, {90, 90},
        {120, 120}, {40, 200}, {80, 110}, {300, 40}, {50, 50}, {50, 50}, {70, 160}},
       0.80},
      {"a screen and a panel", {{960, 640}, {600, 400}, {560, 180}, {180, 180}, {420, 50}, {120, 120}, {90, 90}},
       0.80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto layout = artcook::packAtlas(c.sizes, 2, 4096);
    ASSERT_TRUE(layout);
    expectSound(c.sizes, *layout, 2, 4096);
    double covered = 0;
    // The 1.0 makes the product a double before it can overflow an int.
    for (const PackSize& s : c.sizes) covered += 1.0 * s.w * s.h;
    EXPECT_GE(covered / (1.0 * layout->width * layout->height), c.minFill);
  }
}

TEST(AtlasPacking, RefusesWhatCannotFit) {
  EXPECT_FALSE(artcook::packAtlas({{5000, 10}}, 2, 4096));
  // With padding, four 1000-pixel frames fit across 4096 (4006 pixels), so at most 16 of the 40
  // fit.
  EXPECT_FALSE(artcook::packAtlas(std::vector<PackSize>(40, {1000, 1000}), 2, 4096));
  EXPECT_FALSE(artcook::packAtlas({{0, 10}}, 2, 4096));
  EXPECT_FALSE(artcook::packAtlas({}, 2, 4096));
}

}  // namespace
