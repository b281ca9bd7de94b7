/*
 * Keeps one SDL texture for each run-time texture, found by its address, and copies the pixels
 * again when the revision differs. A weak reference tells when the game has let go, so the cache
 * keeps no source alive.
 */
#include "sprite2d/render/texture_cache.h"

#include "sprite2d/render/backend.h"

#include "engine/ui/texture.h"

namespace s2d {

TextureCache::~TextureCache() {
  for (auto& [key, u] : uploads_) SDL_DestroyTexture(u.texture);
}

SDL_Texture* TextureCache::get(const std::shared_ptr<eng::Texture>& texture) {
  if (!texture) return nullptr;
  Upload& u = uploads_[texture.get()];
  // An entry just made has an empty weak reference, which counts as expired, so a first use is set
  // up here too.
  if (u.source.expired() || u.source.lock() != texture) {
    // A new texture at the address of a freed one.
    if (u.texture) SDL_DestroyTexture(u.texture);
    u = Upload{texture, nullptr, 0};
  }
  if (!u.texture) {
    u.texture = backend_.makeTexture(texture->width(), texture->height(), false);
    if (!u.texture) return nullptr;
  }
  if (u.revision != texture->revision()) {
    SDL_Surface* s = texture->surface();
    SDL_UpdateTexture(u.texture, nullptr, s->pixels, s->pitch);
    u.revision = texture->revision();
  }
  return u.texture;
}

void TextureCache::prune() {
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    if (it->second.source.expired()) {
      SDL_DestroyTexture(it->second.texture);
      it = uploads_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace s2d
