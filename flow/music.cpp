/*
 * Keeps one music player in the engine's state: the first to wake claims the place, and gives it
 * back when destroyed.
 */
#include "flow/music.h"

#include "engine/engine.h"
#include "flow/main_menu.h"

namespace flow {

namespace {
struct MusicKeeper {
  BgSoundController* instance = nullptr;
};
}  // namespace

BgSoundController* BgSoundController::Instance(eng::Engine& engine) { return engine.state<MusicKeeper>().instance; }

void BgSoundController::awake() {
  auto& keeper = engine().state<MusicKeeper>().instance;
  if (keeper && keeper != this) {
    // Returning here keeps the copy from claiming the place or surviving scene loads.
    engine().destroy(object());
    return;
  }
  keeper = this;
  engine().dontDestroyOnLoad(object());
  applySavedSound(engine());
}

void BgSoundController::onDestroy() {
  auto& keeper = engine().state<MusicKeeper>().instance;
  // A rejected copy also ends here and must not clear the survivor's place.
  if (keeper == this) keeper = nullptr;
}

void registerMusic(eng::Registry& registry) {
  registry.add<BgSoundController>("BgSoundController").setting("audioSource", &BgSoundController::audioSource);
}

}  // namespace flow
