#pragma once
// Drawing one textured rectangle the way sprites need it: placed by its
// pivot, mirrored about the pivot by negative scales, turned about it,
// tinted, and optionally tiled and scrolled. Unturned quads go to the
// backend as plain copies (at whole pixels where it snaps); only turned ones
// pay for rotation.
#include <SDL.h>

#include <vector>

#include "engine/math.h"
#include "sprite2d/render/backend.h"

namespace s2d {

struct Quad {
  SDL_Texture* texture = nullptr;
  const Picture* picture = nullptr;    ///< the pixels instead, where texture is null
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

/// Turns a frame's quads and fills into pieces for a backend: places them,
/// tiles them, leaves out what lies outside the clip, and, when the backend
/// records the frame, notes every piece first and draws them after.
struct Painter {
  Painter() = default;
  Painter(Backend& backend, SDL_Rect area) { start(backend, area); }
  /// A new frame: everything as constructed, but what recording keeps its room.
  void start(Backend& backend, SDL_Rect area);

  Backend* out = nullptr;
  SDL_Rect clip{};  ///< output area that is drawn; quads wholly outside are skipped
  int order = 0;    ///< the drawing's place in the frame
  int drawn = 0, turned = 0, culled = 0, hidden = 0;

  void draw(const Quad& q);
  /// A flat colour rectangle, output pixels.
  void fill(float x, float y, float w, float h, eng::Color color);

  /// While recording, draw and fill only note their covers and keep what
  /// they were asked; `replay` then draws it all, in the same order.
  void record() { recording_ = true; }
  void replay();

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
};

/// Folds a pair of mirrors and a half turn into each other so that as many
/// quads as possible need no rotation: returns the angle left to turn.
float foldHalfTurn(float angle, bool& mirrorX, bool& mirrorY);

}  // namespace s2d
