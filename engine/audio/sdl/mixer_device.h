#pragma once
// The sound device: decoded clips, their pitched copies and a small channel
// mixer of our own on an SDL audio device. (Only channels of PCM already in
// the device's format are needed; SDL2_mixer brought two dozen libraries that
// every start paid to load.)
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/resample.h"

#include <SDL_audio.h>

namespace eng {

class MixerDevice final : public AudioDevice {
 public:
  /// Opens the default device; nullptr with *error set when there is none.
  static std::unique_ptr<MixerDevice> open(std::string* error);
  ~MixerDevice() override;
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  AudioFormat format() const { return format_; }
  bool audible() const override { return true; }
  int channelCount() const override { return channels_; }

  /// Decodes a clip file once; false with *error set when it can't be decoded.
  /// A long clip (the music) is read on a worker thread, so a scene that
  /// starts it does not wait for it; its errors come with play.
  bool load(const std::string& clip, const std::filesystem::path& file, std::string* error) override;
  int play(const std::string& clip, int pitchCents, float volume, bool loop, std::string* error) override;
  void halt(int channel) override;
  void setVolume(int channel, float volume) override;
  void pause(int channel, bool on) override;
  int playing() const override;
  int paused() const override;
  std::optional<Sound> soundOn(int channel) const override;

 private:
  MixerDevice(SDL_AudioDeviceID device, AudioFormat format, int channels)
      : device_(device), format_(format), channels_(channels), voices_(static_cast<size_t>(channels)) {}
  static void mix(void* self, Uint8* stream, int len);  // on the audio thread
  struct Decoded {
    std::shared_ptr<const uint8_t> pcm;  // as SDL read it, or the file mapped: a minute of music is megabytes
    size_t bytes = 0;
    AudioFormat format;
  };
  struct Pitched {
    std::vector<uint8_t> converted;  // empty when the clip is in the device's format already
    const uint8_t* data = nullptr;   // converted, or the decoded clip itself
    size_t bytes = 0;
  };
  // One channel; shared with the audio thread under the device's lock.
  struct Voice {
    const Pitched* sound = nullptr;  // the last one given, kept after it ends
    size_t at = 0;                   // bytes played
    bool active = false, paused = false, loop = false;
    int volume = SDL_MIX_MAXVOLUME;
    float gain = SDL_MIX_MAXVOLUME;  // the volume heard now: it slides to `volume` over a few ms
  };
  const Pitched* pitched(const std::string& clip, int pitchCents, std::string* error);
  struct Read {  // a clip read on a worker
    std::optional<Decoded> decoded;
    std::string error;
  };
  static Read readClip(const std::filesystem::path& file);
  /// A long clip already in the device's format, mapped from its file; nothing otherwise.
  std::optional<Decoded> mapClip(const std::filesystem::path& file) const;

  SDL_AudioDeviceID device_;
  AudioFormat format_;
  int channels_;
  std::vector<Voice> voices_;
  std::map<std::string, Decoded> decoded_;
  std::map<std::string, std::future<Read>> reading_;
  // One converted copy per clip and pitch (rounded to 0.01): the game's
  // random jump pitches make a few dozen of small sounds at most.
  std::map<std::pair<std::string, int>, std::unique_ptr<Pitched>> pitched_;
};

}  // namespace eng
