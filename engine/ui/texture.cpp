/*
 * Creates textures backed by a 32-bit ARGB surface, fills them, and works out whether they are
 * opaque. Both factories check the size before allocating, so a Texture that exists has a surface
 * of at least one pixel. Writing pixels raises the revision, which makes the remembered opacity
 * stale.
 */
#include "engine/ui/texture.h"

#include <cstring>

namespace eng {

namespace {
constexpr int kMaxSide = 8192;
}

std::shared_ptr<Texture> Texture::create(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, 0);
  return std::shared_ptr<Texture>(new Texture(s));
}

std::shared_ptr<Texture> Texture::fromSurface(const SDL_Surface* surface) {
  if (!surface || surface->w <= 0 || surface->h <= 0 || surface->w > kMaxSide || surface->h > kMaxSide) return nullptr;
  // SDL takes a non-const pointer here but makes a new surface; the source stays the caller's to
  // free.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(surface), SDL_PIXELFORMAT_ARGB8888, 0);
  if (!s) return nullptr;
  return std::shared_ptr<Texture>(new Texture(s));
}

bool Texture::setPixels(const uint32_t* argb, size_t count) {
  const int w = width(), h = height();
  // count is in pixels, not bytes: 64 x 32 needs exactly 2048.
  if (!argb || count != static_cast<size_t>(w) * static_cast<size_t>(h)) return false;
  auto* dst = static_cast<uint8_t*>(surface_->pixels);
  // Row by row, because the surface's pitch may be larger than width x 4.
  for (int y = 0; y < h; ++y)
    std::memcpy(dst + y * surface_->pitch, argb + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
  touch();
  return true;
}

std::shared_ptr<TextureSprite> TextureSprite::whole(std::shared_ptr<Texture> texture) {
  if (!texture) return nullptr;
  auto s = std::make_shared<TextureSprite>();
  s->rect = SDL_Rect{0, 0, texture->width(), texture->height()};
  s->texture = std::move(texture);
  return s;
}

bool Texture::opaque() const {
  // Revisions start at 1 and opaqueRevision_ at 0, so the first call scans.
  if (opaqueRevision_ == revision_) return opaque_;
  opaqueRevision_ = revision_;
  opaque_ = true;
  const SDL_Surface* s = surface_.get();
  for (int y = 0; y < s->h && opaque_; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) != 0xff) {
        opaque_ = false;
        break;
      }
  }
  return opaque_;
}

}  // namespace eng
