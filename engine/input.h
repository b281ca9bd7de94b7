#pragma once
// This frame's input: the primary pointer in screen pixels (origin at the
// bottom-left of the 960 x 640 logical screen, y up) and the back key.
#include "engine/math.h"

namespace eng {

/// A keyboard key: went down this frame, is held, went up this frame.
struct Key {
  bool down = false, held = false, up = false;
  void press() { down = held = true; }
  void release() { up = true; held = false; }
};

struct Input {
  Vec2 pointer;          ///< pointer position in screen pixels
  bool down = false;     ///< primary button went down this frame
  bool held = false;     ///< primary button is held
  bool up = false;       ///< primary button went up this frame
  bool back = false;     ///< the back key (Escape, Android back) went down this frame
  // Desktop keys that stand in for on-screen controls.
  Key left, right, space, enter;
  bool cursorVisible = true;
  bool multiTouch = true;

  /// Clears the per-frame edges; called by the engine at the end of a frame.
  void endFrame() {
    down = up = back = false;
    for (Key* k : {&left, &right, &space, &enter}) k->down = k->up = false;
  }
  // Front ends feed events through these.
  void press(Vec2 p) { pointer = p; down = true; held = true; }
  void move(Vec2 p) { pointer = p; }
  void release(Vec2 p) { pointer = p; up = true; held = false; }
};

}  // namespace eng
