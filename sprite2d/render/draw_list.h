#pragma once
// What the world draws this frame, back to front: every active, enabled
// sprite, text mesh and particle system, ordered by depth (larger world z
// is farther and goes first), then sorting order, then creation order.
#include <vector>

namespace eng {
class Behaviour;
class Engine;
}  // namespace eng

namespace s2d {

struct Drawable {
  enum class Kind { Sprite, Text, Particles };
  Kind kind;
  eng::Behaviour* behaviour;
  float z;
  int sortingOrder;
};

std::vector<Drawable> worldDrawables(const eng::Engine& engine);

}  // namespace s2d
