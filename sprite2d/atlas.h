#pragma once
// A cooked sprite atlas: one collection's frames packed into one image at one
// scale (<collection>@<scale>x.atlas, see atlas_format.h), described by
// <collection>.json; both written by tools/artcook.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace s2d {

/// What a cooked collection's files may weigh: ours are a few KB of
/// description and at most about a MB of pixels a scale; far past that, a
/// file is not one of ours.
inline constexpr size_t kMaxAtlasDescriptionBytes = 1u << 20;
inline constexpr uint64_t kMaxAtlasImageBytes = 64u << 20;

struct AtlasFrame {
  std::string name;
  SDL_Rect rect{};                  ///< pixels in the atlas of this scale
  float width = 0, height = 0;      ///< world units
  float pivotX = 0.5f, pivotY = 0.5f;  ///< fractions of the frame from its top-left
  bool opaque = false;              ///< every pixel fully opaque at this scale
  SDL_Rect core{};                  ///< the largest fully opaque rectangle, in the frame's pixels (w 0: none)
  size_t block = 0;                 ///< its pixels' block in the image file
};

class Atlas {
 public:
  /// Reads cookedArtDir/<collection>.json and the header and frame table of
  /// <collection>@<scale>x.atlas (scale 1 or 2), leaving the pixels for
  /// decodeFrame. On failure returns nullopt and sets *error (when given) to
  /// one line naming the file.
  static std::optional<Atlas> open(const std::filesystem::path& cookedArtDir, const std::string& collection,
                                   int scale, std::string* error);
  /// <collection>@<scale>x.atlas: the file of a collection's pixels at a scale.
  static std::string pixelFileName(const std::string& collection, int scale);
  /// open, then every frame's pixels into a surface of the whole atlas.
  static std::optional<Atlas> load(const std::filesystem::path& cookedArtDir, const std::string& collection,
                                   int scale, std::string* error);

  int width() const { return width_; }
  int height() const { return height_; }
  /// Decompresses one frame's pixels (ARGB8888, rect.w x rect.h) into rows of
  /// `pitch` bytes, such as a locked texture's. Changes nothing of the atlas,
  /// so frames may decode on worker threads at once. On failure returns false
  /// with *error set to one line.
  bool decodeFrame(const AtlasFrame& frame, void* pixels, int pitch, std::string* error) const;

  /// The frame of that name, or nullptr when the collection has none.
  const AtlasFrame* find(std::string_view frame) const;
  /// The atlas pixels in ARGB8888 once load() decoded them, else nullptr.
  SDL_Surface* surface() const { return surface_.get(); }
  int scale() const { return scale_; }
  const std::string& collection() const { return collection_; }
  /// Every frame's name, sorted.
  std::vector<std::string> frameNames() const;

  Atlas(Atlas&&) noexcept = default;
  Atlas& operator=(Atlas&&) noexcept = default;
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;

 private:
  Atlas() = default;

  struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };

  std::string collection_;
  int scale_ = 1;
  int width_ = 0, height_ = 0;
  std::filesystem::path pixelFile_;
  struct Block {
    uint64_t offset = 0;
    uint32_t packedBytes = 0;
  };
  std::vector<Block> blocks_;
  std::unique_ptr<SDL_Surface, FreeSurface> surface_;
  std::vector<AtlasFrame> frames_;  // sorted by name
};

}  // namespace s2d
