#include "sprite2d/render/text_cache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "sprite2d/render/font_file.h"
#include "sprite2d/render/quad.h"

namespace s2d {

namespace {

constexpr uint64_t kKeepFrames = 120;  // about two seconds at 60 fps
constexpr int kMaxPixels = 512;

SDL_Color sdlColor(eng::Color c, bool alpha) {
  return {colourByte(c.r), colourByte(c.g), colourByte(c.b), alpha ? colourByte(c.a) : Uint8(255)};
}

SDL_Surface* renderLine(TTF_Font* f, const std::string& text, SDL_Color c) {
  // Wrapped rendering with no width breaks only at new lines.
  return text.find('\n') == std::string::npos ? TTF_RenderUTF8_Blended(f, text.c_str(), c)
                                              : TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), c, 0);
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, bool nearest) : renderer_(renderer), nearest_(nearest) {}

TextCache::~TextCache() {
  for (auto& [key, e] : entries_) SDL_DestroyTexture(e.texture);
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  if (lookup_.valid()) lookup_.wait();
}

void TextCache::lookUpFont() {
  if (resolved_ || lookup_.valid()) return;
  lookup_ = std::async(std::launch::async, [] {
    std::string note;
    std::string path = findFontFile(&note);
    return std::make_pair(path, note);
  });
}

TTF_Font* TextCache::font(int px, int outline, const std::function<void(const std::string&)>& report) {
  if (!resolved_) {
    lookUpFont();
    auto [path, note] = lookup_.get();
    resolved_ = true;
    fontPath_ = path;
    if (!note.empty()) report("Text: " + note);
    if (!TTF_WasInit() && TTF_Init() != 0) {
      report(std::string("Text: SDL_ttf does not start: ") + TTF_GetError());
      fontPath_.clear();
    }
  }
  if (fontPath_.empty()) return nullptr;
  auto key = std::make_pair(px, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), px);
  if (!f) {
    report("Text: can't open " + fontPath_ + ": " + TTF_GetError());
    fontPath_.clear();
    return nullptr;
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  if (outline > 0) TTF_SetFontOutline(f, outline);
  fonts_[key] = f;
  return f;
}

const TextCache::Entry* TextCache::get(const std::string& text, int px, eng::Color fill, eng::Color outline,
                                       const std::function<void(const std::string&)>& report) {
  if (text.empty() || px <= 0) return nullptr;
  px = std::min(px, kMaxPixels);
  SDL_Color fc = sdlColor(fill, false);
  bool outlined = outline.a > 0.002f;
  SDL_Color oc = sdlColor(outline, true);
  std::string key = text;
  key += '\x1f';
  key += std::to_string(px);
  for (Uint8 b : {fc.r, fc.g, fc.b}) key += static_cast<char>(b);
  if (outlined)
    for (Uint8 b : {oc.r, oc.g, oc.b, oc.a}) key += static_cast<char>(b);
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  TTF_Font* f = font(px, 0, report);
  if (!f) return nullptr;
  SDL_Surface* surface = renderLine(f, text, fc);
  if (surface && outlined) {
    int thick = std::max(1, px / 14);
    if (TTF_Font* of = font(px, thick, report)) {
      if (SDL_Surface* back = renderLine(of, text, oc)) {
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
        SDL_Rect at{thick, thick, surface->w, surface->h};
        SDL_BlitSurface(surface, nullptr, back, &at);
        SDL_FreeSurface(surface);
        surface = back;
      }
    }
  }
  if (!surface) {
    report("Text: can't render \"" + text + "\": " + TTF_GetError());
    return nullptr;
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
  Entry e{t, surface->w, surface->h, frame_};
  SDL_FreeSurface(surface);
  if (!t) {
    report(std::string("Text: can't make a texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, nearest_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  return &entries_.emplace(std::move(key), e).first->second;
}

void TextCache::endFrame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace s2d
