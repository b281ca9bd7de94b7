#pragma once
// Copies of texture pieces already scaled to the size they are drawn at, for
// the software renderer. A scaled blended copy there stretches into a
// scratch surface every frame before it blends; a UI piece drawn at the same
// size frame after frame keeps its stretched copy and only blends 1:1, and a
// piece that keeps changing size is stretched into one kept scratch texture
// instead of a new scratch surface each frame.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace s2d {

class ScaledCopies {
 public:
  explicit ScaledCopies(std::size_t budgetBytes = 8u << 20) : budget_(budgetBytes) {}
  ~ScaledCopies();
  ScaledCopies(const ScaledCopies&) = delete;
  ScaledCopies& operator=(const ScaledCopies&) = delete;

  /// Where a piece drawn scaled is found already stretched: `source` of a texture.
  struct Stretched {
    SDL_Texture* texture = nullptr;  ///< nullptr: draw scaled as before
    SDL_Rect source{};
    /// The same pixels in memory (ARGB8888, `pitch` bytes a row), for
    /// drawing them straight into a surface; nullptr when not kept.
    const Uint32* pixels = nullptr;
    int pitch = 0;
  };

  /// `source` of `texture` stretched (linear) to w x h, straight alpha, to be
  /// drawn 1:1. A piece that stands still keeps a copy from the second frame
  /// at a size. One that moves (a tween, a pulse: a new size every frame or
  /// two) is stretched again each frame into a kept scratch texture, so no
  /// frame allocates, and copied only once a size has held for kHold frames.
  /// Empty (draw scaled as before) in a piece's first frame at a size, unless
  /// it moves, or when a texture cannot be made or would overrun the budget.
  Stretched get(SDL_Renderer* sdl, SDL_Texture* texture, SDL_Rect source, int w, int h);
  /// Drops the copies and scratches no draw asked for since the last call.
  void endFrame();

  std::size_t bytes() const { return bytes_; }
  /// Copies made at a held size so far.
  int made() const { return made_; }

  static constexpr int kHold = 4;  ///< frames a moving piece's size holds before it is copied

 private:
  struct Key {
    SDL_Texture* source;
    std::uintptr_t stamp;  // tells a texture from a later one at the same address
    int x, y, sw, sh, w, h;  // w, h: 0 for the piece at any size
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const;
  };
  struct Copy {
    SDL_Texture* texture;  // nullptr: not copied yet
    int w, h;              // its size
    int frames;            // frames running it was asked for
    bool used;
    std::vector<Uint32> pixels = {};  // what was stretched into it, read back (its top-left, a row of w)
  };
  SDL_Texture* make(SDL_Renderer* sdl, int w, int h);
  /// Stretches into `into`'s texture and reads the result back into its pixels.
  bool stretch(SDL_Renderer* sdl, SDL_Texture* texture, SDL_Rect source, Copy& into, int w, int h);
  void drop(Copy& c);

  std::size_t budget_, bytes_ = 0;
  std::uintptr_t nextStamp_ = 1;
  int made_ = 0;
  std::unordered_map<Key, Copy, Hash> copies_;
  Copy scratch_{nullptr, 0, 0, 0, false};
  std::size_t scratchNeed_ = 0;  // bytes of the largest piece stretched into it this frame
};

}  // namespace s2d
