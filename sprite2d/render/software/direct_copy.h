#pragma once
// Pieces of ARGB8888 textures drawn straight into the software renderer's
// surface (32-bit, red in the third byte or, as the browser's canvas has it,
// the first), in a loop for each case (plain, tinted, opaque, opaque and
// tinted; straight or turned), instead of SDL's generic per-pixel loop that switches on its
// flags for every pixel and, for a turn, first rotates the piece into a new
// surface of its own.
//
// Straight, the bytes are SDL's own: each case's arithmetic is checked
// against SDL's drawing of a probe once per surface format (SDL's own
// arithmetic differs by format and by how SDL was built, so a case may come
// in more than one form), and a case that no form matches is left to SDL. Turned, each output pixel takes the source
// pixel under its centre (nearest, as the software renderer turns), blended
// as straight; SDL's rotation picks its pixels by another rounding, so along
// a turned piece's edges and seams a pixel may come from its neighbour
// (tests/render/direct_copy_test.cpp states the bound).
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace s2d {

class DirectCopy {
 public:
  /// `widest`: the most pixels drawn at a time, where the processor has
  /// the vectors for them: 8 (AVX2), 4 (SSE2), or 1 for the pixel code alone
  /// that builds without SSE2 have (to check that all give the same bytes).
  explicit DirectCopy(int widest = 8) : widest_(widest) {}

  /// A texture's pixels, or none when it can't be read directly.
  struct Source {
    const Uint32* pixels = nullptr;
    int pitch = 0;  ///< bytes
    int w = 0, h = 0;
  };
  /// The pixels of a streaming ARGB8888 texture of a software renderer;
  /// empty for any other.
  static Source of(SDL_Texture* texture);

  /// How the piece is drawn: SDL's colour and alpha mods, and blending
  /// (false: the texture's blend mode is none, an opaque copy).
  struct Look {
    Uint8 r = 255, g = 255, b = 255, a = 255;
    bool blend = true;
  };

  /// Draws `from` of `src` 1:1 at (x, y) of `dst`, within `clip`. False when
  /// this case can't match SDL on this surface: draw it through SDL instead.
  bool copy(SDL_Surface* dst, const SDL_Rect& clip, const Source& src, const SDL_Rect& from, int x, int y,
            const Look& look);
  /// Draws `from` of `src` stretched to `to`, mirrored by `flip`
  /// (SDL_RendererFlip) and turned `angle` degrees clockwise about `centre`
  /// (relative to `to`), within `clip`. False as for copy.
  bool turned(SDL_Surface* dst, const SDL_Rect& clip, const Source& src, const SDL_Rect& from, const SDL_FRect& to,
              SDL_FPoint centre, double angle, int flip, const Look& look);

  enum Case { kPlain, kTinted, kOpaque, kOpaqueTinted, kCases };
  static Case caseOf(const Look& look);

 private:
  /// The form of this case whose bytes are SDL's on surfaces of this
  /// format; -1 when none is.
  int formFor(Uint32 format, Case c);
  // Kept for their room, so that a frame allocates nothing: a turned piece's
  // texture column for each stretched pixel of the part it draws, that part
  // copied out compact, and one output row.
  std::vector<int> cols_;
  std::vector<Uint32> part_;
  std::vector<Uint32> line_;
  int widest_;
  Uint32 format_ = SDL_PIXELFORMAT_UNKNOWN;
  signed char known_[kCases] = {-1, -1, -1, -1};  // form + 1, 0: none; -1: not checked yet for format_
};

}  // namespace s2d
