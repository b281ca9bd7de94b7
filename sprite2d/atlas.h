#pragma once
// A cooked sprite atlas: one collection's frames packed into a PNG at one
// scale, described by <collection>.json (written by tools/artcook).
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace s2d {

struct AtlasFrame {
  std::string name;
  SDL_Rect rect{};                  ///< pixels in the atlas of this scale
  float width = 0, height = 0;      ///< world units
  float pivotX = 0.5f, pivotY = 0.5f;  ///< fractions of the frame from its top-left
};

class Atlas {
 public:
  /// Loads cookedArtDir/<collection>.json and <collection>@<scale>x.png
  /// (scale 1 or 2). On failure returns nullopt and sets *error (when given)
  /// to one line naming the file.
  static std::optional<Atlas> load(const std::filesystem::path& cookedArtDir, const std::string& collection,
                                   int scale, std::string* error);

  /// The frame of that name, or nullptr when the collection has none.
  const AtlasFrame* find(std::string_view frame) const;
  /// The atlas pixels in ARGB8888, owned by this atlas.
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
  std::unique_ptr<SDL_Surface, FreeSurface> surface_;
  std::vector<AtlasFrame> frames_;  // sorted by name
};

}  // namespace s2d
