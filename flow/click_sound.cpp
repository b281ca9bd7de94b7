/*
 * A press is dropped if either kind of button on the object is switched off; otherwise one source,
 * made on first use and shared through the engine's state, plays the clip.
 */
#include "flow/click_sound.h"

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/ui/button.h"
#include "sprite2d/sprite.h"

namespace flow {

namespace {
struct ClickSource {
  uint32_t object = 0;
};
}  // namespace

void playClick(eng::Engine& engine) {
  // Held as an id, so one that no longer resolves leads to a new object.
  uint32_t& id = engine.state<ClickSource>().object;
  eng::GameObject* o = id ? engine.resolve(id) : nullptr;
  if (!o) {
    o = &engine.createObject("ClickSound");
    engine.dontDestroyOnLoad(*o);
    if (auto* source = o->add<eng::AudioSource>("AudioSource")) source->clip = "click";
    id = o->id();
  }
  if (auto* source = o->get<eng::AudioSource>()) source->play();
}

void ClickSound::onPointerDown() {
  if (auto* b = object().get<eng::ui::Button>(); b && !b->reacts()) return;
  if (auto* b = object().get<s2d::Button>(); b && !b->isActiveAndEnabled()) return;
  playClick(engine());
}

void registerClickSound(eng::Registry& registry) { registry.add<ClickSound>("ClickSound"); }

}  // namespace flow
