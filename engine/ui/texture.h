#pragma once
// Textures made at run time (a downloaded icon, an ad's logo) and sprites cut
// from them. The pixels live on the CPU side; each renderer uploads them and
// uploads again when the revision changes.
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "engine/math.h"

namespace eng {

class Texture {
 public:
  /// A transparent texture of that size; nullptr for a size that is not positive
  /// or too large (more than 8192 a side).
  static std::shared_ptr<Texture> create(int width, int height);
  /// A copy of any SDL surface, converted to ARGB8888; nullptr when it can't be.
  static std::shared_ptr<Texture> fromSurface(const SDL_Surface* surface);

  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  /// Copies width × height ARGB8888 pixels, top row first; false when `count` is not that.
  bool setPixels(const uint32_t* argb, size_t count);
  /// The pixels, ARGB8888. Call touch() after changing them directly.
  SDL_Surface* surface() const { return surface_.get(); }
  void touch() { ++revision_; }
  uint64_t revision() const { return revision_; }
  /// Every pixel fully opaque (so drawing it needs no blending); worked out
  /// once per revision.
  bool opaque() const;

 private:
  struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  explicit Texture(SDL_Surface* owned) : surface_(owned) {}
  std::unique_ptr<SDL_Surface, FreeSurface> surface_;
  uint64_t revision_ = 1;
  mutable uint64_t opaqueRevision_ = 0;
  mutable bool opaque_ = false;
};

/// A sprite cut from a texture: a pixel rectangle (origin top-left), a pivot
/// as fractions of that rectangle from its top-left, and a size in world
/// units given by pixels per unit.
struct TextureSprite {
  std::shared_ptr<Texture> texture;
  SDL_Rect rect{};
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;

  /// The whole texture, centred pivot, 100 pixels per unit; nullptr without a texture.
  static std::shared_ptr<TextureSprite> whole(std::shared_ptr<Texture> texture);
  float width() const { return static_cast<float>(rect.w) / pixelsPerUnit; }
  float height() const { return static_cast<float>(rect.h) / pixelsPerUnit; }
};

}  // namespace eng
