#pragma once
// The browser build's present: SDL's own puts the window surface into the page's
// canvas by copying it in JavaScript, then setting each pixel's alpha byte
// in a second loop, a quarter of the drawn frame. The surface's bytes are
// already in the canvas's order (red first): here the alpha bytes are set in
// WebAssembly and the canvas takes an image that is a view of the surface
// itself, with no copy in between.
#include <SDL.h>

namespace s2d {

/// Shows `surface` (32-bit, red in the first byte) in the page's canvas.
/// False when it can't be shown so: present through SDL instead.
bool putIntoCanvas(SDL_Surface* surface);

}  // namespace s2d
