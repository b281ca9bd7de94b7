#pragma once
// Cooking one art collection: every SVG in its folder rasterised at 1x and 2x,
// packed into one atlas per scale, and described by a JSON file that the
// game's atlas loader (sprite2d/atlas.h) reads.
#include <filesystem>
#include <string>
#include <vector>

namespace artcook {

constexpr int kPadding = 2;         ///< transparent pixels between frames
constexpr int kMaxAtlasSide = 4096; ///< the largest texture we rely on
constexpr int kFormatVersion = 2;

struct CookOptions {
  /// When set, also writes <previewDir>/preview_<collection>.png: the frames
  /// at 1x on a checkerboard, for looking at the art.
  std::filesystem::path previewDir;
};

struct CookReport {
  int frames = 0;
  int width1 = 0, height1 = 0, width2 = 0, height2 = 0;  ///< atlas sizes
  std::vector<std::string> warnings;  ///< one line each, naming the file
  std::string error;                  ///< one line naming the file, when cooking failed
};

/// Cooks collectionDir (its *.svg frames and optional pivots.json) into
/// outDir/<name>@1x.atlas, outDir/<name>@2x.atlas (see sprite2d/atlas_format.h)
/// and outDir/<name>.json, where
/// <name> is the folder's name. Returns false, with report.error set, when a
/// source is bad or the frames do not fit; nothing is written then.
bool cookCollection(const std::filesystem::path& collectionDir, const std::filesystem::path& outDir,
                    const CookOptions& options, CookReport& report);

}  // namespace artcook
