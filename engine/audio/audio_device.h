#pragma once
// The sound output the audio service plays through. The front end picks the
// backend (our mixer on SDL's audio in a window, a silent one headless); the service keeps
// the game's view of what plays either way.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/resample.h"

namespace eng {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  /// False for the silent device: nothing is handed to it, and the game's
  /// logic runs on clip lengths alone.
  virtual bool audible() const = 0;
  virtual int channelCount() const = 0;

  /// Decodes a clip file once; false with *error set when it can't be decoded.
  /// A device may read a long clip (the music) aside, so a scene that starts
  /// it does not wait; its errors then come with play.
  virtual bool load(const std::string& clip, const std::filesystem::path& file, std::string* error) = 0;
  /// play's answer while a clip is still being read: try again next frame.
  static constexpr int kNotReady = -2;
  /// Starts a loaded clip at a pitch in hundredths; the channel, kNotReady,
  /// or -1 with *error set.
  virtual int play(const std::string& clip, int pitchCents, float volume, bool loop, std::string* error) = 0;
  virtual void halt(int channel) = 0;
  virtual void setVolume(int channel, float volume) = 0;
  /// Pauses or resumes one channel, or all of them with -1.
  virtual void pause(int channel, bool on) = 0;
  /// Channels sounding now (paused ones count).
  virtual int playing() const = 0;
  /// Of those, the ones held by pause.
  virtual int paused() const = 0;

  /// The sound a channel was last given, in the device's format.
  struct Sound {
    const uint8_t* data = nullptr;
    size_t bytes = 0;
    AudioFormat format;
  };
  virtual std::optional<Sound> soundOn(int channel) const = 0;
};

/// No sound card, or headless: plays nothing and sounds nothing.
std::unique_ptr<AudioDevice> makeSilentAudioDevice();

}  // namespace eng
