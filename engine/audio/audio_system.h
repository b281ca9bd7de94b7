#pragma once
// The audio service: clips loaded by name from cooked/sounds/NAME.wav and
// cached, the sources that play them, and pausing while the app is away.
// On the silent device (headless, or none could be opened) the same logic runs: a clip's length comes from its WAV header, so a source stops
// "playing" when its sound would have ended, in unscaled time.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/system.h"

namespace eng {

class AudioSource;
class Engine;

class AudioSystem : public System {
 public:
  static constexpr int kOrder = system_order::kAudio;
  static constexpr float kMinPitch = 0.1f;
  static constexpr float kMaxPitch = 4.0f;

  explicit AudioSystem(Engine& engine);
  ~AudioSystem() override;

  /// Clip names become file names under cooked/sounds, so they stay plain: letters, digits, '_' and '-'.
  static bool validClipName(const std::string& name);

  /// False on the silent device (headless, or none could be opened).
  bool hasDevice() const { return device_->audible(); }

  void play(AudioSource& source);
  void stop(AudioSource& source);
  bool isPlaying(const AudioSource& source) const;
  void setVolume(AudioSource& source, float volume);

  /// Holds every sound and the audio clock while the app is in the background.
  void setPaused(bool paused);
  /// Silences music and effects together (the game's sound switch); sources
  /// keep playing in silence so the music goes on where it was.
  void setMuted(bool muted);
  bool muted() const { return muted_; }
  void appPaused(bool paused) override { setPaused(paused); }
  bool paused() const { return paused_; }
  /// Unscaled seconds during which audio was not paused.
  double clock() const;


  /// The sound the device was given for a playing source (nothing without a
  /// device), so tests can hear what the mixer hears.
  std::optional<AudioDevice::Sound> deviceSound(const AudioSource& source) const;
  /// Device channels sounding now (0 without a device).
  int deviceVoices() const { return device_->playing(); }
  /// Of those, the ones held by pause.
  int devicePausedVoices() const { return device_->paused(); }
  /// Sounds handed to the device so far.
  int deviceStarts() const { return deviceStarts_; }

  /// Sounds asked for during the frame start here, after every frame step and
  /// routine, so a source whose object is destroyed in the same frame (a
  /// duplicate music keeper) never reaches the speakers.
  void lateStep(float dt) override;
  void behaviourDestroyed(Behaviour& behaviour) override;

 private:
  struct Clip {
    bool ok = false;
    bool arriving = false;  // not there yet, on its way: nothing is remembered of it
    double seconds = 0;
  };
  const Clip& clip(const std::string& name);
  void startOnDevice(AudioSource& source);

  Engine& engine_;
  std::unique_ptr<AudioDevice> device_;  // never null: silent when there is no sound
  std::map<std::string, Clip, std::less<>> clips_;
  std::vector<AudioSource*> pending_;
  std::vector<AudioSource*> awaitingClip_;  // looping sources whose clip is still on its way
  std::vector<AudioSource*> channelOwner_;  // which source last took each device channel
  int deviceStarts_ = 0;
  bool paused_ = false;
  bool muted_ = false;
  double pausedAt_ = 0;
  double pausedTotal_ = 0;
};

}  // namespace eng
