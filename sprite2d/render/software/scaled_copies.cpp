#include "sprite2d/render/software/scaled_copies.h"

#include <algorithm>
#include <functional>

namespace s2d {

namespace {
std::size_t size(int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4; }
}  // namespace

std::size_t ScaledCopies::Hash::operator()(const Key& k) const {
  std::size_t h = std::hash<const void*>()(k.source) ^ k.stamp;
  for (int v : {k.x, k.y, k.sw, k.sh, k.w, k.h}) h = h * 1000003u ^ static_cast<std::size_t>(v);
  return h;
}

ScaledCopies::~ScaledCopies() {
  for (auto& [key, c] : copies_) drop(c);
  drop(scratch_);
}

SDL_Texture* ScaledCopies::make(SDL_Renderer* sdl, int w, int h) {
  return SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
}

// Into the top-left w x h of `into`, as SDL would stretch it for drawing.
bool ScaledCopies::stretch(SDL_Renderer* sdl, SDL_Texture* texture, SDL_Rect source, Copy& into, int w, int h) {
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
  SDL_Rect to{0, 0, w, h};
  bool ok = SDL_SetRenderTarget(sdl, into.texture) == 0 && SDL_RenderCopy(sdl, texture, &source, &to) == 0;
  // Kept in memory too, where the renderer can hand its pixels back: a
  // software one then draws them straight into its surface.
  into.pixels.resize(size(w, h) / 4);
  if (!ok || SDL_RenderReadPixels(sdl, &to, SDL_PIXELFORMAT_ARGB8888, into.pixels.data(), w * 4) != 0) into.pixels.clear();
  SDL_SetRenderTarget(sdl, target);
  SDL_SetTextureColorMod(texture, r, g, b);
  SDL_SetTextureAlphaMod(texture, a);
  SDL_SetTextureBlendMode(texture, blend);
  SDL_SetTextureScaleMode(texture, scale);
  return ok;
}

void ScaledCopies::drop(Copy& c) {
  if (!c.texture) return;
  SDL_DestroyTexture(c.texture);
  bytes_ -= size(c.w, c.h);
  c.texture = nullptr;
  c.pixels = {};
}

ScaledCopies::Stretched ScaledCopies::get(SDL_Renderer* sdl, SDL_Texture* texture, SDL_Rect source, int w, int h) {
  if (!texture || w <= 0 || h <= 0) return {};
  // Each source is stamped once through its user data: a texture freed and
  // another made at the same address carries no stamp, so it never meets the
  // old one's copies.
  auto stamp = reinterpret_cast<std::uintptr_t>(SDL_GetTextureUserData(texture));
  if (stamp == 0) {
    stamp = nextStamp_++;
    SDL_SetTextureUserData(texture, reinterpret_cast<void*>(stamp));
  }
  const SDL_Rect part{0, 0, w, h};
  auto seen = [](Copy& c) -> Copy& {
    if (!c.used) ++c.frames, c.used = true;  // frames running, not draws
    return c;
  };
  Copy& held = seen(copies_.try_emplace(Key{texture, stamp, source.x, source.y, source.w, source.h, w, h},
                                        Copy{nullptr, w, h, 0, false}).first->second);
  auto found = [&part](const Copy& c) {
    return Stretched{c.texture, part, c.pixels.empty() ? nullptr : c.pixels.data(), part.w * 4};
  };
  if (held.texture) return found(held);
  // The piece at any size: drawn for more frames running than at this size,
  // it is moving (a tween, a pulse).
  Copy& piece = seen(copies_.try_emplace(Key{texture, stamp, source.x, source.y, source.w, source.h, 0, 0},
                                         Copy{nullptr, 0, 0, 0, false}).first->second);
  bool moving = piece.frames > held.frames;
  // A size that holds gets its own copy: on its second frame for a piece
  // that stands still, after a few for one that moves, whose sizes mostly
  // come and go.
  if (held.frames >= (moving ? kHold : 2) && bytes_ + size(w, h) <= budget_) {
    if (SDL_Texture* copy = make(sdl, w, h)) {
      held.texture = copy;
      if (stretch(sdl, texture, source, held, w, h)) {
        bytes_ += size(w, h);
        ++made_;
        return found(held);
      }
      held.texture = nullptr;
      held.pixels.clear();
      SDL_DestroyTexture(copy);
    }
  }
  // A moving piece is stretched into the scratch, which every such piece
  // shares in turn (switching targets lands what was drawn from it before);
  // anything else is stretched by SDL as before.
  if (!moving) return {};
  Copy& scratch = scratch_;
  scratch.used = true;
  scratchNeed_ = std::max(scratchNeed_, size(w, h));
  if (!scratch.texture || scratch.w < w || scratch.h < h) {
    int sw = std::max(w, scratch.w), sh = std::max(h, scratch.h);
    std::size_t had = scratch.texture ? size(scratch.w, scratch.h) : 0;
    if (bytes_ - had + size(sw, sh) > budget_) return {};
    drop(scratch);
    SDL_Texture* grown = make(sdl, sw, sh);
    if (!grown) return {};
    scratch.texture = grown, scratch.w = sw, scratch.h = sh, scratch.frames = 0, scratch.used = true;
    bytes_ += size(sw, sh);
  }
  if (!stretch(sdl, texture, source, scratch, w, h)) return {};
  return found(scratch);
}

void ScaledCopies::endFrame() {
  // Unused, or grown for a piece that has since been copied or gone: the
  // next piece not held yet makes one its own size.
  if (!scratch_.used || size(scratch_.w, scratch_.h) > 2 * scratchNeed_) drop(scratch_);
  scratch_.used = false;
  scratchNeed_ = 0;
  for (auto it = copies_.begin(); it != copies_.end();) {
    Copy& c = it->second;
    if (c.used) {
      c.used = false;
      ++it;
      continue;
    }
    drop(c);
    it = copies_.erase(it);
  }
}

}  // namespace s2d
