#pragma once
// Lays out every frame of some art collections (all cooked ones by default)
// in a grid of sprites, each fitted into its cell: the gallery scene uses it
// so a look at one screenshot shows the whole art set.
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {
class Registry;
}

namespace s2d {

class SpriteGallery : public eng::Behaviour {
 public:
  std::vector<std::string> collections;      ///< empty: every cooked collection
  eng::Rect area{-4.6f, -1.6f, 9.2f, 4.4f};  ///< world units, lower-left corner and size
  float fill = 0.88f;                        ///< share of a cell a frame may cover
  float maxScale = 2.5f;                     ///< small frames grow at most this much

  void awake() override;
  int shown() const { return shown_; }

 private:
  int shown_ = 0;
};

void registerGallery(eng::Registry& registry);

}  // namespace s2d
