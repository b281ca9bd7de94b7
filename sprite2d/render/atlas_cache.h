#pragma once
// The cooked atlases one renderer has uploaded, by collection and scale.
// Only collections a frame asks for are loaded, before that frame is drawn;
// those not loaded yet are decompressed side by side on worker threads. A
// collection that fails is remembered and not tried again.
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace s2d {

struct SheetFrame {
  SDL_Rect rect{};                     ///< pixels in the sheet's texture
  float width = 0, height = 0;         ///< world units
  float pivotX = 0.5f, pivotY = 0.5f;  ///< fractions from the top-left
  bool opaque = false;                 ///< every pixel fully opaque
};

struct Sheet {
  SDL_Texture* texture = nullptr;
  int scale = 1;
  std::map<std::string, SheetFrame, std::less<>> frames;
  const SheetFrame* find(std::string_view frame) const {
    auto it = frames.find(frame);
    return it == frames.end() ? nullptr : &it->second;
  }
};

class AtlasCache {
 public:
  AtlasCache(SDL_Renderer* renderer, std::filesystem::path artDir, bool nearest);
  ~AtlasCache();
  AtlasCache(const AtlasCache&) = delete;
  AtlasCache& operator=(const AtlasCache&) = delete;

  /// Called with a collection that failed and one line naming the file.
  using Report = std::function<void(const std::string& collection, const std::string& line)>;
  /// Loads what is missing of these collections at this scale.
  void require(const std::set<std::string>& collections, int scale, const Report& report);
  /// A loaded sheet, or nullptr (not required yet, or it failed).
  const Sheet* sheet(std::string_view collection, int scale) const;
  size_t loadedCount() const { return sheets_.size(); }

  struct Decoded;  // one collection read on a worker thread

 private:
  void prepare(Decoded& decoded, int scale);  // main thread: description, locked texture
  static void decode(Decoded& decoded);       // any thread
  void finish(Decoded& decoded, int scale, const Report& report);  // main thread: the sheet

  SDL_Renderer* renderer_;
  std::filesystem::path dir_;
  bool nearest_;
  bool direct_;  // textures are plain memory (the software renderer): decode into them
  std::map<std::string, Sheet, std::less<>> sheets_;  // key: collection@scale
  std::set<std::string, std::less<>> failed_;
};

}  // namespace s2d
