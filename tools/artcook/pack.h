#pragma once
// Skyline packing of sprite frames into one atlas. Pure arithmetic, no SDL, so
// the layout is the same on every machine and easy to test.
#include <optional>
#include <vector>

namespace artcook {

struct PackSize {
  int w = 0, h = 0;
};

struct PackRect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct PackLayout {
  int width = 0, height = 0;    ///< the atlas size actually used
  std::vector<PackRect> rects;  ///< one per input size, in input order
};

/// Packs the sizes with `padding` transparent pixels between frames, choosing
/// the atlas width that gives the smallest, then squarest, atlas no larger
/// than maxSide on either side. nullopt when they cannot fit.
std::optional<PackLayout> packAtlas(const std::vector<PackSize>& sizes, int padding, int maxSide);

}  // namespace artcook
