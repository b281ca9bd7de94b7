#pragma once
// The sound device through SDL2_mixer: decoded clips, their pitched copies
// and the mixer's channels.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/resample.h"

struct Mix_Chunk;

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
  bool load(const std::string& clip, const std::filesystem::path& file, std::string* error) override;
  int play(const std::string& clip, int pitchCents, float volume, bool loop, std::string* error) override;
  void halt(int channel) override;
  void setVolume(int channel, float volume) override;
  void pause(int channel, bool on) override;
  int playing() const override;
  std::optional<Sound> soundOn(int channel) const override;

 private:
  MixerDevice(AudioFormat format, int channels) : format_(format), channels_(channels) {}
  struct Decoded {
    std::vector<uint8_t> pcm;
    AudioFormat format;
  };
  struct Pitched {
    std::vector<uint8_t> pcm;  // the chunk points into it
    Mix_Chunk* chunk = nullptr;
  };
  Mix_Chunk* pitched(const std::string& clip, int pitchCents, std::string* error);

  AudioFormat format_;
  int channels_;
  std::map<std::string, Decoded> decoded_;
  // One converted copy per clip and pitch (rounded to 0.01): the game's
  // random jump pitches make a few dozen of small sounds at most.
  std::map<std::pair<std::string, int>, std::unique_ptr<Pitched>> pitched_;
};

}  // namespace eng
