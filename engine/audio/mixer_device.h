#pragma once
// The sound device through SDL2_mixer: decoded clips, their pitched copies
// and the mixer's channels. The audio service keeps the game's view of what
// plays; this class only talks to the device.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/resample.h"

struct Mix_Chunk;

namespace eng {

class MixerDevice {
 public:
  /// Opens the default device; nullptr with *error set when there is none.
  static std::unique_ptr<MixerDevice> open(std::string* error);
  ~MixerDevice();
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  AudioFormat format() const { return format_; }
  int channelCount() const { return channels_; }

  /// Decodes a clip file once; false with *error set when it can't be decoded.
  bool load(const std::string& clip, const std::filesystem::path& file, std::string* error);
  /// Starts a loaded clip at a pitch in hundredths; the channel, or -1 with *error set.
  int play(const std::string& clip, int pitchCents, float volume, bool loop, std::string* error);
  void halt(int channel);
  void setVolume(int channel, float volume);
  /// Pauses or resumes one channel, or all of them with -1.
  void pause(int channel, bool on);
  /// Channels sounding now (paused ones count).
  int playing() const;

  /// The sound a channel was last given, in the device's format.
  struct Sound {
    const uint8_t* data = nullptr;
    size_t bytes = 0;
    AudioFormat format;
  };
  std::optional<Sound> soundOn(int channel) const;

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
