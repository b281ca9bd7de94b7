/*
 * Mixes decoded clips into one SDL output of 44.1 kHz 16-bit stereo. load() decodes a file once,
 * play() has pitched() convert it to the output format and puts it on an idle voice, and SDL's
 * audio thread calls mix() to add up the active voices. voices_ is shared between that thread and
 * the callers, so the callers take a Locked before touching it. A voice holds a bare pointer to
 * its converted sound, so entries of pitched_ stay until the device is closed.
 */
#include "engine/audio/mixer_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {

namespace {
constexpr int kChannels = 32;        // plenty for overlapping splashes, pops and the music
constexpr int kBufferFrames = 1024;  // about 23 ms at 44.1 kHz
constexpr int kRate = 44100;

// Holds the audio thread off the voices for the life of a scope.
class Locked {
 public:
  explicit Locked(SDL_AudioDeviceID d) : d_(d) { SDL_LockAudioDevice(d_); }
  ~Locked() { SDL_UnlockAudioDevice(d_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SDL_AudioDeviceID d_;
};
}  // namespace

std::unique_ptr<MixerDevice> MixerDevice::open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = &MixerDevice::mix;
  // The device object must exist before the callback can run: it is set
  // below, before the device is unpaused.
  auto made = std::unique_ptr<MixerDevice>(new MixerDevice(0, AudioFormat{want.format, want.channels, want.freq}, kChannels));
  want.userdata = made.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to the hardware, and our PCM stays in one format.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    *error = SDL_GetError();
    return nullptr;  // the device object's end quits the subsystem
  }
  made->device_ = device;
  // SDL opens the device paused; device_ is already set here, so the first callback meets a
  // complete object.
  SDL_PauseAudioDevice(device, 0);
  return made;
}

MixerDevice::~MixerDevice() {
  // The audio thread stops before the sounds it reads are freed.
  if (device_) SDL_CloseAudioDevice(device_);
  pitched_.clear();
  // Balances the SDL_InitSubSystem in open(), which makes the object only after that call has
  // succeeded.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Runs on the audio thread with the device lock already held by SDL, hence no Locked here.
void MixerDevice::mix(void* self, Uint8* stream, int len) {
  auto& m = *static_cast<MixerDevice*>(self);
  std::memset(stream, 0, static_cast<size_t>(len));  // signed 16-bit silence
  const auto want = static_cast<size_t>(len);
  for (Voice& v : m.voices_) {
    if (!v.active || v.paused || !v.sound) continue;
    const std::vector<uint8_t>& pcm = v.sound->pcm;
    size_t filled = 0;
    // A short loop may wrap within one buffer: 3000 bytes of sound in a 4096-byte buffer give
    // 3000, then 1096 from the start, leaving at = 1096.
    while (filled < want && v.active) {
      if (v.at >= pcm.size()) {
        // Without the empty test, a looping sound with no bytes would spin here for ever.
        if (v.loop && !pcm.empty()) {
          v.at = 0;
        } else {
          v.active = false;
          break;
        }
      }
      const size_t n = std::min(want - filled, pcm.size() - v.at);
      SDL_MixAudioFormat(stream + filled, pcm.data() + v.at, m.format_.format, static_cast<Uint32>(n), v.volume);
      filled += n;
      v.at += n;
    }
    // Frees a finished one-shot at once, rather than at the next callback.
    if (!v.loop && v.at >= pcm.size()) v.active = false;
  }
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
  // Copied because SDL's buffer is freed below; the samples keep the file's own format until
  // pitched() converts them.
  d.pcm.assign(buffer, buffer + length);
  d.format = AudioFormat{wav.format, wav.channels, wav.freq};
  SDL_FreeWAV(buffer);
  decoded_.emplace(clip, std::move(d));
  return true;
}

const MixerDevice::Pitched* MixerDevice::pitched(const std::string& clip, int pitchCents, std::string* error) {
  auto key = std::make_pair(clip, pitchCents);
  if (auto it = pitched_.find(key); it != pitched_.end()) return it->second.get();
  auto source = decoded_.find(clip);
  if (source == decoded_.end()) {
    *error = "not loaded";
    return nullptr;
  }
  auto p = std::make_unique<Pitched>();
  p->pcm = resample(source->second.pcm.data(), source->second.pcm.size(), source->second.format, format_,
                    static_cast<float>(pitchCents) / 100.0f, error);
  // A failed conversion isn't stored, so the next play tries again.
  if (p->pcm.empty()) return nullptr;
  const Pitched* made = p.get();
  pitched_.emplace(std::move(key), std::move(p));
  return made;
}

int MixerDevice::play(const std::string& clip, int pitchCents, float volume, bool loop, std::string* error) {
  // Converting happens before the lock, so the first play at a new pitch doesn't hold up the audio
  // thread.
  const Pitched* sound = pitched(clip, pitchCents, error);
  if (!sound) return -1;
  Locked lock(device_);
  // A paused voice is still active, so its channel isn't taken.
  auto free = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.active; });
  if (free == voices_.end()) {
    *error = "no free channels";
    return -1;
  }
  *free = Voice{sound, 0, true, false, loop, SDL_MIX_MAXVOLUME};
  const int channel = static_cast<int>(free - voices_.begin());
  // SDL's full volume is 128, so 0.25 becomes 32.
  free->volume = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * SDL_MIX_MAXVOLUME));
  return channel;
}

// A negative channel halts them all. The voice's sound pointer stays, so soundOn() still answers
// for a halted channel.
void MixerDevice::halt(int channel) {
  Locked lock(device_);
  for (int i = 0; i < channels_; ++i)
    if (channel < 0 || i == channel) voices_[static_cast<size_t>(i)].active = false;
}

void MixerDevice::setVolume(int channel, float volume) {
  if (channel < 0 || channel >= channels_) return;
  Locked lock(device_);
  voices_[static_cast<size_t>(channel)].volume =
      static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * SDL_MIX_MAXVOLUME));
}

void MixerDevice::pause(int channel, bool on) {
  Locked lock(device_);
  for (int i = 0; i < channels_; ++i)
    if (channel < 0 || i == channel) {
      Voice& v = voices_[static_cast<size_t>(i)];
      // Pausing an idle channel does nothing, as with a mixer's channels.
      v.paused = on && v.active;
    }
}

int MixerDevice::playing() const {
  Locked lock(device_);
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

int MixerDevice::paused() const {
  Locked lock(device_);
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active && v.paused; }));
}

std::optional<MixerDevice::Sound> MixerDevice::soundOn(int channel) const {
  if (channel < 0 || channel >= channels_) return std::nullopt;
  Locked lock(device_);
  const Pitched* sound = voices_[static_cast<size_t>(channel)].sound;
  if (!sound) return std::nullopt;
  // The bytes belong to pitched_ and stay valid while the device exists, even after the lock is
  // released.
  return Sound{sound->pcm.data(), sound->pcm.size(), format_};
}

}  // namespace eng
