#pragma once
// Text rendered with SDL2_ttf into textures, kept by string, pixel size,
// colour and outline so a text that stays the same costs one copy a frame.
// Entries not drawn for a while are dropped (a running timer makes many).
#include <SDL.h>

#include <functional>
#include <future>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/math.h"

typedef struct _TTF_Font TTF_Font;

namespace s2d {

class TextCache {
 public:
  TextCache(SDL_Renderer* renderer, bool nearest);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  /// Starts finding the font file on a worker thread; get() waits for it.
  void lookUpFont();

  struct Entry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    uint64_t lastUsed = 0;
  };
  /// The texture of that text (white-free colour baked in; alpha is left to
  /// the caller), or nullptr for an empty text or no font. Problems go to `report`.
  const Entry* get(const std::string& text, int pixelSize, eng::Color fill, eng::Color outline,
                   const std::function<void(const std::string&)>& report);
  /// Drops entries that were not used for a while; call once per drawn frame.
  void endFrame();
  size_t size() const { return entries_.size(); }

 private:
  TTF_Font* font(int pixelSize, int outline, const std::function<void(const std::string&)>& report);

  SDL_Renderer* renderer_;
  bool nearest_;
  std::future<std::pair<std::string, std::string>> lookup_;  // path, note
  bool resolved_ = false;
  std::string fontPath_;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;  // (pixel size, outline)
  std::unordered_map<std::string, Entry> entries_;
  uint64_t frame_ = 0;
};

}  // namespace s2d
