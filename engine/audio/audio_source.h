#pragma once
// A sound on a scene object. Clips are the game's synthesised sounds by
// name ("pop", "splash_out", "jump", "fanfare", "done", "click", "buzz",
// "star", "music", ...). Headless runs have no device: play and stop still
// keep their state and count, so the game's logic and tests see them.
#include <string>

#include "engine/behaviour.h"

namespace eng {

class Registry;

class AudioSource : public Behaviour {
 public:
  // Settings.
  std::string clip;
  float volume = 1;
  float pitch = 1;  ///< 1 = as recorded; 2 = an octave up and twice as fast
  bool loop = false;
  bool playOnAwake = false;

  void play();
  void stop();
  bool isPlaying() const;
  void setPitch(float p) { pitch = p; }
  /// How many times play() has been called (for tests and diagnostics).
  int plays() const { return plays_; }

  void awake() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  int plays_ = 0;
  bool playing_ = false;
  int channel_ = -1;
  double startedAt_ = 0;
};

void registerAudio(Registry& registry);

}  // namespace eng
