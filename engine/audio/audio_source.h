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
  float pitch = 1;  ///< 1 = as recorded; 2 = an octave up and twice as fast; applies from the next play()
  bool loop = false;
  bool playOnAwake = false;  ///< play whenever the source becomes active and enabled

  /// Starts the clip from its beginning (restarting it if it plays).
  void play();
  void stop();
  /// True from play() until stop() or the clip's end (never ends when looping).
  bool isPlaying() const;
  void setPitch(float p) { pitch = p; }
  /// Changes the volume of the sound playing now too.
  void setVolume(float v);
  /// How many times play() has been called (for tests and diagnostics).
  int plays() const { return plays_; }

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  int plays_ = 0;
  bool playing_ = false;
  int channel_ = -1;
  double startedAt_ = 0;  // on the audio clock
  double length_ = 0;     // seconds of this play, after pitch
  int pitchCents_ = 100;  // the pitch this play was started with
  bool looping_ = false;
  bool pendingStart_ = false;
};

void registerAudio(Registry& registry);

}  // namespace eng
