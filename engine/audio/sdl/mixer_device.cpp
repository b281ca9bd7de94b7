#include "engine/audio/sdl/mixer_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
constexpr int kChannels = 32;        // plenty for overlapping splashes, pops and the music
constexpr int kBufferFrames = 1024;  // about 23 ms at 44.1 kHz
}  // namespace

std::unique_ptr<MixerDevice> MixerDevice::open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, kBufferFrames) != 0) {
    *error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0) {
    *error = Mix_GetError();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int allocated = Mix_AllocateChannels(kChannels);
  // A paused channel is stamped with SDL's tick count, and a stamp of 0 reads
  // as "not paused": a focus loss in SDL's first millisecond would be lost.
  if (SDL_GetTicks64() == 0) SDL_Delay(1);
  return std::unique_ptr<MixerDevice>(new MixerDevice(AudioFormat{format, channels, rate}, allocated));
}

MixerDevice::~MixerDevice() {
  // Channels must let go of the chunks before they are freed.
  Mix_HaltChannel(-1);
  for (auto& [key, p] : pitched_) Mix_FreeChunk(p->chunk);
  pitched_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerDevice::load(const std::string& clip, const std::filesystem::path& file, std::string* error) {
  if (decoded_.count(clip)) return true;
  SDL_AudioSpec wav;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &wav, &buffer, &length)) {
    *error = SDL_GetError();
    return false;
  }
  Decoded d;
  d.pcm.assign(buffer, buffer + length);
  d.format = AudioFormat{wav.format, wav.channels, wav.freq};
  SDL_FreeWAV(buffer);
  decoded_.emplace(clip, std::move(d));
  return true;
}

Mix_Chunk* MixerDevice::pitched(const std::string& clip, int pitchCents, std::string* error) {
  auto key = std::make_pair(clip, pitchCents);
  if (auto it = pitched_.find(key); it != pitched_.end()) return it->second->chunk;
  auto source = decoded_.find(clip);
  if (source == decoded_.end()) {
    *error = "not loaded";
    return nullptr;
  }
  auto p = std::make_unique<Pitched>();
  p->pcm = resample(source->second.pcm.data(), source->second.pcm.size(), source->second.format, format_,
                    static_cast<float>(pitchCents) / 100.0f, error);
  if (p->pcm.empty()) return nullptr;
  p->chunk = Mix_QuickLoad_RAW(p->pcm.data(), static_cast<Uint32>(p->pcm.size()));
  if (!p->chunk) {
    *error = Mix_GetError();
    return nullptr;
  }
  Mix_Chunk* chunk = p->chunk;
  pitched_.emplace(std::move(key), std::move(p));
  return chunk;
}

int MixerDevice::play(const std::string& clip, int pitchCents, float volume, bool loop, std::string* error) {
  Mix_Chunk* chunk = pitched(clip, pitchCents, error);
  if (!chunk) return -1;
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) {
    *error = Mix_GetError();
    return -1;
  }
  setVolume(channel, volume);
  return channel;
}

void MixerDevice::halt(int channel) { Mix_HaltChannel(channel); }

void MixerDevice::setVolume(int channel, float volume) {
  Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void MixerDevice::pause(int channel, bool on) {
  if (on) Mix_Pause(channel);
  else Mix_Resume(channel);
}

int MixerDevice::playing() const { return Mix_Playing(-1); }

std::optional<MixerDevice::Sound> MixerDevice::soundOn(int channel) const {
  if (channel < 0 || channel >= channels_) return std::nullopt;
  Mix_Chunk* chunk = Mix_GetChunk(channel);
  if (!chunk) return std::nullopt;
  return Sound{chunk->abuf, chunk->alen, format_};
}

}  // namespace eng
