#pragma once
// A scrolling background: slides its sprite's texture sideways with game
// time, and puts it back as it found it when switched off. The offset lives
// on the sprite's material, so every sprite sharing that material scrolls too.
#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {
class Registry;
}

namespace fx {

class bgScrollling : public eng::Behaviour {
 public:
  float speed = 0;        ///< texture widths per second
  eng::Vec2 savedOffset;  ///< the texture offset found at start

  void start() override;
  void update() override;
  void onDisable() override;

 private:
  bool saved_ = false;
  bool warned_ = false;
};

void registerBgScrollling(eng::Registry& registry);

}  // namespace fx
