#pragma once
// Translucent colour rectangles (a panel's shade over the whole screen)
// blended straight into the software renderer's surface. SDL's own blended
// fill takes about a millisecond for a 960 x 640 shade; this gives the same
// bytes several times faster. What SDL does to each channel is learnt from
// SDL itself, on a small probe surface of the target's format, so the
// picture cannot drift from SDL's; a blend that is not one channel at a time
// is left to SDL.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

namespace s2d {

class BlendFill {
 public:
  BlendFill() = default;
  ~BlendFill();
  BlendFill(const BlendFill&) = delete;
  BlendFill& operator=(const BlendFill&) = delete;

  /// Blends colour (r, g, b, a) over `rect` of `target` (clipped to the
  /// surface) exactly as SDL's software renderer's blended fill does. False,
  /// with nothing drawn, when that cannot be matched for this format or
  /// colour: the caller fills through SDL.
  bool fill(SDL_Surface* target, SDL_Rect rect, SDL_Color c);

 private:
  // What the blend does to each byte of a pixel, for one format and colour.
  struct Look {
    Uint32 format;
    SDL_Color colour;
    bool usable;  // SDL's blend is one byte at a time, as tabled
    bool linear;  // every byte is add + byte * mul / 255
    std::array<std::array<Uint8, 256>, 4> table;
    std::array<Uint16, 4> add, mul;
  };
  const Look& look(Uint32 format, SDL_Color c);
  Look learn(Uint32 format, SDL_Color c);

  std::vector<Look> looks_;
  // The probe: a surface of the target's format with SDL's renderer on it.
  Uint32 probeFormat_ = 0;
  SDL_Surface* probe_ = nullptr;
  SDL_Renderer* probeSdl_ = nullptr;
};

}  // namespace s2d
