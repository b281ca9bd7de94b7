#include "sprite2d/render/scaled_copies.h"

#include <functional>

namespace s2d {

std::size_t ScaledCopies::Hash::operator()(const Key& k) const {
  std::size_t h = std::hash<const void*>()(k.source) ^ k.stamp;
  for (int v : {k.x, k.y, k.sw, k.sh, k.w, k.h}) h = h * 1000003u ^ static_cast<std::size_t>(v);
  return h;
}

ScaledCopies::~ScaledCopies() {
  for (auto& [key, c] : copies_)
    if (c.texture) SDL_DestroyTexture(c.texture);
}

SDL_Texture* ScaledCopies::get(SDL_Renderer* sdl, SDL_Texture* texture, SDL_Rect source, int w, int h) {
  if (!texture || w <= 0 || h <= 0) return nullptr;
  // Each source is stamped once through its user data: a texture freed and
  // another made at the same address carries no stamp, so it never meets the
  // old one's copies.
  auto stamp = reinterpret_cast<std::uintptr_t>(SDL_GetTextureUserData(texture));
  if (stamp == 0) {
    stamp = nextStamp_++;
    SDL_SetTextureUserData(texture, reinterpret_cast<void*>(stamp));
  }
  // A piece still growing or shrinking in a tween asks for a new size every
  // frame: it is only copied once it keeps a size for a second frame.
  auto [at, fresh] = copies_.try_emplace(Key{texture, stamp, source.x, source.y, source.w, source.h, w, h}, Copy{nullptr, true});
  if (fresh) return nullptr;
  Copy* found = &at->second;
  found->used = true;
  if (found->texture) return found->texture;
  std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  if (bytes_ + size > budget_) return nullptr;
  SDL_Texture* copy = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!copy) return nullptr;
  SDL_Texture* target = SDL_GetRenderTarget(sdl);
  Uint8 r, g, b, a;
  SDL_BlendMode blend;
  SDL_ScaleMode scale;
  SDL_GetTextureColorMod(texture, &r, &g, &b);
  SDL_GetTextureAlphaMod(texture, &a);
  SDL_GetTextureBlendMode(texture, &blend);
  SDL_GetTextureScaleMode(texture, &scale);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  bool ok = SDL_SetRenderTarget(sdl, copy) == 0 && SDL_RenderCopy(sdl, texture, &source, nullptr) == 0;
  SDL_SetRenderTarget(sdl, target);
  SDL_SetTextureColorMod(texture, r, g, b);
  SDL_SetTextureAlphaMod(texture, a);
  SDL_SetTextureBlendMode(texture, blend);
  SDL_SetTextureScaleMode(texture, scale);
  if (!ok) {
    SDL_DestroyTexture(copy);
    return nullptr;
  }
  found->texture = copy;
  bytes_ += size;
  ++made_;
  return copy;
}

void ScaledCopies::endFrame() {
  for (auto it = copies_.begin(); it != copies_.end();) {
    Copy& c = it->second;
    if (c.used) {
      c.used = false;
      ++it;
      continue;
    }
    if (c.texture) {
      SDL_DestroyTexture(c.texture);
      bytes_ -= static_cast<std::size_t>(it->first.w) * static_cast<std::size_t>(it->first.h) * 4;
    }
    it = copies_.erase(it);
  }
}

}  // namespace s2d
