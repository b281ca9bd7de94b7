#pragma once
// One text drawn into an ARGB8888 surface with SDL2_ttf: the code both the
// game and the build's text cooking use, so cooked and live texts are the same
// pixels. Also the pixel sizes the renderer asks for, shared with the cooking.
#include <SDL.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/camera.h"
#include "engine/math.h"
#include "sprite2d/render/ttf_library.h"

namespace s2d {

/// What a text is drawn with; the fill's alpha is left to the caller.
struct TextStyle {
  int px = 0;
  SDL_Color fill{};
  bool outlined = false;
  SDL_Color outline{};
};
/// The style for those settings (pixel size clamped to what is drawn); px 0: nothing to draw.
TextStyle textStyle(int px, eng::Color fill, eng::Color outline);
/// The text and its style as one string: the key of a drawn text.
std::string textKey(const std::string& text, const TextStyle& style);

inline float pixelsPerUnit(float orthographicSize, float outputScale) {
  return eng::kScreenHeight / (2 * orthographicSize) * outputScale;
}
/// A world text's pixel size, `size` in world units.
inline int meshTextPixels(float size, float pixelsPerUnit) { return static_cast<int>(std::lround(size * pixelsPerUnit)); }
/// A UI text's pixel size: canvas pixels, scaled by its object and the output.
inline int uiTextPixels(float fontSize, float scaleY, float outputScale) {
  return static_cast<int>(std::lround(fontSize * std::fabs(scaleY) * outputScale));
}

/// The faces of one font file opened at the sizes and outlines asked for.
class FontSet {
 public:
  FontSet(const TtfApi& ttf, std::string path) : ttf_(ttf), path_(std::move(path)) {}
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  const std::string& path() const { return path_; }
  /// The text as an ARGB8888 surface (caller frees), or nullptr with *error set.
  SDL_Surface* render(const std::string& text, const TextStyle& style, std::string* error);

 private:
  TTF_Font* font(int px, int outline, std::string* error);

  const TtfApi& ttf_;
  std::string path_;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;  // (pixel size, outline)
};

}  // namespace s2d
