#pragma once
// What a WAV file's header says about its sound, read without decoding the
// samples: headless runs need only a clip's length.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace eng {

/// Our music is about 3.5 MB; a sound file far past that is not one of ours.
inline constexpr uint64_t kMaxSoundBytes = 64u << 20;

struct WavInfo {
  int formatTag = 0;  ///< 1 integer PCM, 3 float, 0xFFFE extensible
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  int blockAlign = 0;
  size_t dataBytes = 0;
  size_t dataOffset = 0;  ///< where the samples start in the file
  double seconds() const {
    return sampleRate > 0 && blockAlign > 0 ? static_cast<double>(dataBytes / blockAlign) / sampleRate : 0;
  }
};

/// The header of a RIFF/WAVE file, checked; nothing and *error set when the
/// file is missing, not a regular file of at most kMaxSoundBytes, or not a
/// sound we can play.
std::optional<WavInfo> readWavInfo(const std::filesystem::path& file, std::string* error);

}  // namespace eng
