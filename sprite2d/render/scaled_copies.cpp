#include "sprite2d/render/scaled_copies.h"

namespace s2d {

ScaledCopies::~ScaledCopies() {
  for (Copy& c : copies_)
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
  Copy* found = nullptr;
  for (Copy& c : copies_)
    if (c.source == texture && c.stamp == stamp && c.w == w && c.h == h && c.rect.x == source.x &&
        c.rect.y == source.y && c.rect.w == source.w && c.rect.h == source.h) {
      found = &c;
      break;
    }
  // A piece still growing or shrinking in a tween asks for a new size every
  // frame: it is only copied once it keeps a size for a second frame.
  if (!found) {
    copies_.push_back({texture, stamp, source, w, h, nullptr, true});
    return nullptr;
  }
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
  std::size_t kept = 0;
  for (Copy& c : copies_) {
    if (!c.used) {
      if (c.texture) {
        SDL_DestroyTexture(c.texture);
        bytes_ -= static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h) * 4;
      }
      continue;
    }
    c.used = false;
    copies_[kept++] = c;
  }
  copies_.resize(kept);
}

}  // namespace s2d
