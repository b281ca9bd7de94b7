#pragma once
// Copies of texture pieces already scaled to the size they are drawn at, for
// the software renderer. A scaled blended copy there stretches into a
// scratch surface every frame before it blends; a UI piece drawn at the same
// size frame after frame keeps its stretched copy and only blends 1:1.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace s2d {

class ScaledCopies {
 public:
  explicit ScaledCopies(std::size_t budgetBytes = 8u << 20) : budget_(budgetBytes) {}
  ~ScaledCopies();
  ScaledCopies(const ScaledCopies&) = delete;
  ScaledCopies& operator=(const ScaledCopies&) = delete;

  /// `source` of `texture` stretched (linear) to w x h, straight alpha, once
  /// the same piece was asked for at that size in the frame before; nullptr
  /// until then, or when it cannot be made or would overrun the budget (the
  /// caller then draws scaled as before).
  SDL_Texture* get(SDL_Renderer* sdl, SDL_Texture* texture, SDL_Rect source, int w, int h);
  /// Drops the copies no draw asked for since the last call.
  void endFrame();

  std::size_t bytes() const { return bytes_; }
  int made() const { return made_; }

 private:
  struct Key {
    SDL_Texture* source;
    std::uintptr_t stamp;  // tells a texture from a later one at the same address
    int x, y, sw, sh, w, h;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const;
  };
  struct Copy {
    SDL_Texture* texture;  // nullptr: seen once, not copied yet
    bool used;
  };
  std::size_t budget_, bytes_ = 0;
  std::uintptr_t nextStamp_ = 1;
  int made_ = 0;
  std::unordered_map<Key, Copy, Hash> copies_;
};

}  // namespace s2d
