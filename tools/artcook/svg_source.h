#pragma once
// What artcook reads from an SVG's text before handing it to SDL2_image: the
// root's pixel size, and the constructs SDL2_image silently drops.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace artcook {

struct SvgSize {
  double width = 0, height = 0;  ///< pixels at 1x (100 pixels = 1 world unit)
};

/// The root <svg>'s width and height. nullopt with *error set when the root is
/// missing or the size is absent, not positive or not in pixels.
std::optional<SvgSize> readSvgSize(std::string_view text, std::string* error);

/// One message per construct that will not show up in the raster: <text>,
/// <use>, <image>, clip paths, masks, filters, and gradients written with
/// fractions (they come out as one flat colour).
std::vector<std::string> lintSvg(std::string_view text);

}  // namespace artcook
