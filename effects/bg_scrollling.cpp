/*
 * Computes the texture offset afresh from the engine's clock on every update instead of adding to
 * it, so uneven frames cause no drift. Before that, start saves the offset that onDisable puts
 * back, and lifts two objects, found by name, to sorting order 50, playing their particles. A name
 * that is not found is logged and skipped.
 */
#include "effects/bg_scrollling.h"

#include <cmath>
#include <sstream>

#include "engine/engine.h"
#include "engine/particles/particle_system.h"
#include "sprite2d/sprite.h"

namespace fx {

namespace {
constexpr const char* kLitObjects[] = {"collision", "partical1"};
}

void bgScrollling::start() {
  if (auto* sprite = object().get<s2d::Sprite>()) {
    savedOffset = sprite->textureOffset();
    saved_ = true;
  }
  for (const char* name : kLitObjects) {
    eng::GameObject* o = engine().find(name);
    if (!o) {
      engine().log().line(std::string("bgScrollling: no object named '") + name + "'");
      continue;
    }
    // Drawn over the scrolling background.
    if (auto* sprite = o->get<s2d::Sprite>()) sprite->sortingOrder = 50;
    if (auto* particles = o->get<eng::ParticleSystem>()) {
      particles->sortingOrder = 50;
      particles->play();
    }
  }
}

void bgScrollling::update() {
  auto* sprite = object().get<s2d::Sprite>();
  if (!sprite) {
    if (!warned_) engine().log().line("bgScrollling on '" + object().name() + "': no Sprite to scroll");
    warned_ = true;
    return;
  }
  // Game time since the program started, not since this behaviour did.
  double x = std::fmod(engine().time().time * speed, 1.0);
  // fmod keeps the sign of its first argument, so a negative speed can give -0.25, which becomes
  // 0.75 here.
  if (x < 0) x += 1;
  // A tiny negative such as -1e-20 rounds to exactly 1 in the addition above; this folds it back
  // to 0.
  if (x >= 1) x = 0;
  std::ostringstream line;
  line << "X1 :" << x;
  engine().log().line(line.str());
  sprite->setTextureOffset({static_cast<float>(x), 0});
}

void bgScrollling::onDisable() {
  // If start found no sprite or has not run, there is no offset to restore.
  if (!saved_) return;
  if (auto* sprite = object().get<s2d::Sprite>()) sprite->setTextureOffset(savedOffset);
}

void registerBgScrollling(eng::Registry& registry) {
  registry.add<bgScrollling>("bgScrollling")
      .setting("speed", &bgScrollling::speed)
      .setting("savedOffset", &bgScrollling::savedOffset);
}

}  // namespace fx
