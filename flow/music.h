#pragma once
// Keeps one background-music player for the whole run: the first music
// object to wake survives every scene load; later copies remove themselves.
#include "engine/behaviour.h"
#include "engine/registry.h"

namespace eng {
class AudioSource;
}

namespace flow {

class BgSoundController : public eng::Behaviour {
 public:
  static BgSoundController* Instance(eng::Engine& engine);
  eng::ObjectRef audioSource;

  void awake() override;
  void onDestroy() override;
};

void registerMusic(eng::Registry& registry);

}  // namespace flow
