/*
 * Turns a crossing of the water into effects, taking the direction from the level controller's
 * jump phase and not from the marker's movement. The controller is looked up by component name,
 * "Level_" plus levelaction; without it nothing plays, while a missing rain, sound or splash
 * object only drops its own effect.
 */
#include "gameplay/check_fish.h"

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/particles/particle_system.h"
#include "gameplay/level_controller.h"

namespace game {

void check_fish::onTriggerEnter2D(eng::GameObject& other) {
  if (other.tag() != "fisshhsh") return;
  if (levelaction < 1 || levelaction > 8) return;
  eng::Engine& e = engine();
  eng::GameObject* holder = fishmovement.get(e);
  auto* controller = holder ? dynamic_cast<LevelController*>(holder->get("Level_" + std::to_string(levelaction))) : nullptr;
  if (!controller) {
    e.log().line("check_fish: no Level_" + std::to_string(levelaction) + " controller on '" + fishmovement.name + "'");
    return;
  }
  // up_fish sets the flag and v clears it 1.2 s later, so a crossing after that time counts as
  // inward.
  bool outward = controller->goging_up_or_down;
  e.log().line(outward ? "out" : "in");
  if (outward)
    if (eng::GameObject* rain = rain_effect.get(e))
      if (auto* ps = rain->get<eng::ParticleSystem>()) ps->play();
  if (eng::GameObject* snd = jumpsound.get(e))
    if (auto* s = snd->get<eng::AudioSource>()) {
      s->setPitch(outward ? e.random().range(0.9f, 1.3f) : e.random().range(0.8f, 0.9f));
      s->play();
    }
  if (eng::GameObject* splash = (outward ? splash1_out : splash2_in).get(e)) {
    // Placed before it is activated, so that whatever starts on enabling starts at the crossing's
    // x; the height is fixed at -0.07.
    splash->setPosition({other.position().x, -0.07f, 0});
    splash->setActive(true);
  }
}

void registerCheckFish(eng::Registry& registry) {
  registry.add<check_fish>("check_fish")
      .setting("fishmovement", &check_fish::fishmovement)
      .setting("splash1_out", &check_fish::splash1_out)
      .setting("splash2_in", &check_fish::splash2_in)
      .setting("rain_effect", &check_fish::rain_effect)
      .setting("jumpsound", &check_fish::jumpsound)
      .setting("levelaction", &check_fish::levelaction);
}

}  // namespace game
