#pragma once
// A small particle emitter that draws: bubbles, splashes, rain, a fanfare
// burst, a pop. The look comes from a preset name; settings may adjust it.
#include <string>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {

class Registry;

class ParticleSystem : public Behaviour {
 public:
  // Settings.
  std::string preset = "bubbles";  ///< "bubbles", "splash", "rain", "fanfare", "pop", ...
  bool playOnAwake = false;
  bool loop = false;
  float duration = 1;     ///< seconds of emission for one play (loop: repeats)
  float rate = 20;        ///< particles per second while emitting
  int burst = 0;          ///< particles emitted at once on play
  Color color{1, 1, 1, 1};

  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  int plays() const { return plays_; }

  void awake() override;
  void update() override;

 protected:
  bool playing_ = false;
  int plays_ = 0;
  double startedAt_ = 0;
};

void registerParticles(Registry& registry);

}  // namespace eng
