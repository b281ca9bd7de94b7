#include "engine/audio/resample.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

constexpr size_t kPadFrames = 4096;

size_t frameBytes(AudioFormat f) { return SDL_AUDIO_BITSIZE(f.format) / 8 * static_cast<size_t>(f.channels); }

}  // namespace

std::vector<uint8_t> resample(const uint8_t* bytes, size_t length, AudioFormat from, AudioFormat to, float pitch,
                              std::string* error) {
  std::vector<uint8_t> out;
  const int declaredRate = static_cast<int>(std::lround(from.rate * static_cast<double>(pitch)));
  const size_t inFrame = frameBytes(from), outFrame = frameBytes(to);
  const size_t frames = inFrame ? length / inFrame : 0;
  if (declaredRate < 1 || frames == 0 || outFrame == 0) {
    *error = "no sound to convert";
    return out;
  }
  // Music is cooked in the device's own format: a plain copy spares the
  // resampler a 20-second loop (tens of milliseconds, a visible hitch).
  if (declaredRate == to.rate && from.format == to.format && from.channels == to.channels)
    return std::vector<uint8_t>(bytes, bytes + frames * inFrame);
  SDL_AudioStream* stream = SDL_NewAudioStream(from.format, static_cast<Uint8>(from.channels), declaredRate,
                                               to.format, static_cast<Uint8>(to.channels), to.rate);
  if (!stream) {
    *error = std::string("can't convert the sound: ") + SDL_GetError();
    return out;
  }
  // SDL 2.26's flush leaves the resampler's last few hundred frames inside;
  // feeding silence after the sound pushes them out, and the tail is cut to
  // the length the sound should have.
  const std::vector<uint8_t> silence(kPadFrames * inFrame, from.format == AUDIO_U8 ? 0x80 : 0);
  if (SDL_AudioStreamPut(stream, bytes, static_cast<int>(frames * inFrame)) != 0 ||
      SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size())) != 0 ||
      SDL_AudioStreamFlush(stream) != 0) {
    *error = std::string("can't convert the sound: ") + SDL_GetError();
    SDL_FreeAudioStream(stream);
    return out;
  }
  const auto wanted = static_cast<size_t>(std::llround(static_cast<double>(frames) * to.rate / declaredRate));
  out.resize(std::min(wanted * outFrame, static_cast<size_t>(SDL_AudioStreamAvailable(stream))));
  const int got = out.empty() ? 0 : SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size()));
  SDL_FreeAudioStream(stream);
  if (got < 0) {
    *error = std::string("can't convert the sound: ") + SDL_GetError();
    out.clear();
    return out;
  }
  out.resize(static_cast<size_t>(got) - static_cast<size_t>(got) % outFrame);
  return out;
}

}  // namespace eng
