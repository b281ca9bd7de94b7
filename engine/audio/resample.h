#pragma once
// Pitch by resampling: a mixer channel has no pitch of its own, so a
// pitched sound is converted ahead of time. Declaring the source rate as
// rate × pitch and converting to the device's rate makes it play faster
// (higher) or slower (lower), changing speed and length together.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct AudioFormat {
  SDL_AudioFormat format = AUDIO_S16SYS;
  int channels = 2;
  int rate = 44100;
};

/// Converts `bytes` of sound in `from` to `to`, played at `pitch` (> 0).
/// Empty result and *error set when SDL can't convert it.
std::vector<uint8_t> resample(const uint8_t* bytes, size_t length, AudioFormat from, AudioFormat to, float pitch,
                              std::string* error);

}  // namespace eng
