/*
 * Draws one text into a surface. textStyle() reduces the settings to the size and colour bytes
 * that matter, textKey() makes them a lookup key, and FontSet::render() lays the filled letters
 * over an outlined copy when asked. Faces are opened on first use and stay open until the FontSet
 * is destroyed.
 */
#include "sprite2d/render/text_render.h"

#include <algorithm>

#include "sprite2d/render/quad.h"

namespace s2d {

namespace {

constexpr int kMaxPixels = 512;

SDL_Color sdlColor(eng::Color c, bool alpha) {
  return {colourByte(c.r), colourByte(c.g), colourByte(c.b), alpha ? colourByte(c.a) : Uint8(255)};
}

}  // namespace

TextStyle textStyle(int px, eng::Color fill, eng::Color outline) {
  TextStyle s;
  s.px = px <= 0 ? 0 : std::min(px, kMaxPixels);
  s.fill = sdlColor(fill, false);
  // 0.002 * 255 is 0.51, about half a step of an 8-bit alpha; an outline that faint is skipped.
  s.outlined = outline.a > 0.002f;
  s.outline = sdlColor(outline, true);
  return s;
}

// "Hi" at 24 pixels gives "Hi", \x1f, "24" and three fill bytes, plus four more when outlined. The
// fill's alpha is left out, so fading a text does not make new entries.
std::string textKey(const std::string& text, const TextStyle& s) {
  std::string key = text;
  key += '\x1f';
  key += std::to_string(s.px);
  for (Uint8 b : {s.fill.r, s.fill.g, s.fill.b}) key += static_cast<char>(b);
  if (s.outlined)
    for (Uint8 b : {s.outline.r, s.outline.g, s.outline.b, s.outline.a}) key += static_cast<char>(b);
  return key;
}

FontSet::~FontSet() {
  for (auto& [key, f] : fonts_) ttf_.closeFont(f);
}

// The outline is a setting of the face itself, so each thickness needs its own face beside the
// plain one.
TTF_Font* FontSet::font(int px, int outline, std::string* error) {
  auto key = std::make_pair(px, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = ttf_.openFont(path_.c_str(), px);
  if (!f) {
    *error = "can't open " + path_ + ": " + SDL_GetError();
    return nullptr;
  }
  ttf_.setFontHinting(f, TTF_HINTING_LIGHT);
  if (outline > 0) ttf_.setFontOutline(f, outline);
  fonts_[key] = f;
  return f;
}

SDL_Surface* FontSet::render(const std::string& text, const TextStyle& s, std::string* error) {
  // Wrapped rendering with no width breaks only at new lines.
  auto line = [&](TTF_Font* f, SDL_Color c) {
    return text.find('\n') == std::string::npos ? ttf_.renderBlended(f, text.c_str(), c)
                                                : ttf_.renderBlendedWrapped(f, text.c_str(), c, 0);
  };
  TTF_Font* f = font(s.px, 0, error);
  if (!f) return nullptr;
  SDL_Surface* surface = line(f, s.fill);
  if (surface && s.outlined) {
    // Integer division: 48 pixels give 3, 28 give 2, and sizes under 14 are raised to 1.
    int thick = std::max(1, s.px / 14);
    // If the outline can't be made, the plain letters are still returned, possibly with *error
    // set.
    if (TTF_Font* of = font(s.px, thick, error)) {
      if (SDL_Surface* back = line(of, s.outline)) {
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
        // The outlined copy is larger by `thick` on each side, so this offset centres the fill in
        // it.
        SDL_Rect at{thick, thick, surface->w, surface->h};
        SDL_BlitSurface(surface, nullptr, back, &at);
        SDL_FreeSurface(surface);
        surface = back;
      }
    }
  }
  if (!surface) {
    *error = "can't render \"" + text + "\": " + SDL_GetError();
    return nullptr;
  }
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!argb) *error = std::string("can't convert a text's pixels: ") + SDL_GetError();
    surface = argb;
  }
  return surface;
}

}  // namespace s2d
