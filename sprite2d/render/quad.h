#pragma once
// Drawing one textured rectangle the way sprites need it: placed by its
// pivot, mirrored about the pivot by negative scales, turned about it,
// tinted, and optionally tiled and scrolled. Unturned quads go through a
// plain copy at whole pixels (the software renderer's fast path); only
// turned ones pay for rotation.
#include <SDL.h>

#include <vector>

#include "engine/math.h"
#include "sprite2d/render/blend_fill.h"
#include "sprite2d/render/scaled_copies.h"

namespace s2d {

struct Quad {
  SDL_Texture* texture = nullptr;
  SDL_Rect source{};                   ///< texture pixels
  eng::Vec2 at;                        ///< where the pivot lands, output pixels (y down)
  float width = 0, height = 0;         ///< output pixels, positive
  float pivotX = 0.5f, pivotY = 0.5f;  ///< fractions of the unmirrored rectangle from its top-left
  bool mirrorX = false, mirrorY = false;
  float angle = 0;  ///< degrees, counter-clockwise as the player sees it
  eng::Color color{1, 1, 1, 1};
  bool opaque = false;     ///< every source pixel is opaque: no blending needed at full alpha
  SDL_Rect core{};         ///< source pixels known to be opaque, when not all are (w 0: none)
  eng::Vec2 tiling{1, 1};  ///< repeats across the rectangle
  eng::Vec2 offset;        ///< texture offset in repeats (scrolling)
};

/// Output pixels that the drawing at `order` paints with opaque pixels:
/// nothing drawn before it shows there.
struct Cover {
  SDL_Rect rect;
  int order;
};

struct Painter {
  Painter() = default;
  Painter(SDL_Renderer* renderer, SDL_Rect area, bool snapping) { start(renderer, area, snapping); }
  /// A new frame: everything as constructed, but what recording keeps its room.
  void start(SDL_Renderer* renderer, SDL_Rect area, bool snapping);

  SDL_Renderer* sdl = nullptr;
  SDL_Rect clip{};   ///< output area that is drawn; quads wholly outside are skipped
  bool snap = true;  ///< whole-pixel placement (software renderer)
  ScaledCopies* copies = nullptr;  ///< software renderer: unturned scaled quads are drawn from kept copies
  /// Software renderer: the surface it draws into, where translucent fills
  /// are blended directly (with `blends`) instead of through SDL.
  SDL_Surface* surface = nullptr;
  BlendFill* blends = nullptr;
  /// Software renderer: where opaque drawings land (noted while recording);
  /// what a later drawing covers is left out, wholly or cut around the cover
  /// where the copy is pixel for pixel. `order` is the drawing's place in the frame.
  std::vector<Cover>* covers = nullptr;
  int order = 0;
  int drawn = 0, turned = 0, culled = 0, hidden = 0;

  void draw(const Quad& q);
  /// A flat colour rectangle, output pixels.
  void fill(float x, float y, float w, float h, eng::Color color);

  /// While recording, draw and fill only note their covers and keep what
  /// they were asked; `replay` then draws it all, in the same order.
  void record() { recording_ = true; }
  void replay();

  /// What of `r` no later cover hides, into `out` (at most kMostPieces);
  /// -1 when it would take more pieces than that.
  static constexpr int kMostPieces = 8;
  int visiblePieces(const SDL_Rect& r, SDL_Rect* out) const;

 private:
  struct Recorded {
    bool isFill;
    Quad quad;
    SDL_FRect fill;
    eng::Color colour;
    int order;
  };
  bool recording_ = false, measuring_ = false;
  std::vector<Recorded> recorded_;

  void drawNow(Quad q);
  void fillNow(float x, float y, float w, float h, eng::Color color);
  void piece(const Quad& q, SDL_Rect src, float dx, float dy, float dw, float dh, bool whole);
  void noteCover(const Quad& q, const SDL_Rect& src, const SDL_Rect& out);
  /// A copy pixel for pixel (out the size of src), cut around later covers.
  void copyVisible(SDL_Texture* texture, const SDL_Rect& src, const SDL_Rect& out);
};

/// A colour channel of 0..1 as a byte, clamped.
Uint8 colourByte(float v);

/// Folds a pair of mirrors and a half turn into each other so that as many
/// quads as possible need no rotation: returns the angle left to turn.
float foldHalfTurn(float angle, bool& mirrorX, bool& mirrorY);

}  // namespace s2d
