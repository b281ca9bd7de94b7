#include "engine/audio/sdl/mixer_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>

#include "engine/audio/sdl/alsa_messages.h"
#include "engine/audio/wav_info.h"
#include "engine/files.h"

namespace eng {

namespace {
constexpr int kChannels = 32;        // plenty for overlapping splashes, pops and the music
constexpr int kBufferFrames = 1024;  // about 23 ms at 44.1 kHz
constexpr int kRate = 44100;
constexpr uintmax_t kReadAhead = 256 * 1024;  // longer clips are read on a worker
// A change of a playing voice's volume (the sound switch) slides over this
// long: a jump mid-waveform is heard as a click.
constexpr float kRampSeconds = 0.005f;
constexpr float kRampStep = SDL_MIX_MAXVOLUME / (kRampSeconds * kRate);  // gain per frame

// Mixes frames of 16-bit PCM into the stream while the gain slides towards
// its target; returns the bytes done (whole frames, up to `bytes`).
size_t mixRamp(Uint8* out, const Uint8* in, size_t bytes, int channels, float& gain, int target) {
  const size_t frame = static_cast<size_t>(channels) * 2;
  size_t done = 0;
  while (done + frame <= bytes && gain != static_cast<float>(target)) {
    gain = gain < static_cast<float>(target) ? std::min(gain + kRampStep, static_cast<float>(target))
                                             : std::max(gain - kRampStep, static_cast<float>(target));
    for (int c = 0; c < channels; ++c) {
      int16_t s, d;
      std::memcpy(&s, in + done + static_cast<size_t>(c) * 2, 2);
      std::memcpy(&d, out + done + static_cast<size_t>(c) * 2, 2);
      const int mixed = d + static_cast<int>(std::lround(s * gain / SDL_MIX_MAXVOLUME));
      const auto clamped = static_cast<int16_t>(std::clamp(mixed, -32768, 32767));
      std::memcpy(out + done + static_cast<size_t>(c) * 2, &clamped, 2);
    }
    done += frame;
  }
  return done;
}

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
  // Declared before the device object, so it also hears what ALSA says while
  // a failed device quits the subsystem.
  AlsaMessages alsa;
  const auto failed = [&] {
    *error = SDL_GetError();
    if (std::string said = alsa.last(); !said.empty()) *error += " (ALSA says: " + said + ")";
  };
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
    failed();
    return nullptr;  // the device object's end quits the subsystem
  }
  made->device_ = device;
  SDL_PauseAudioDevice(device, 0);
  return made;
}

MixerDevice::~MixerDevice() {
  // The audio thread stops before the sounds it reads are freed.
  if (device_) SDL_CloseAudioDevice(device_);
  reading_.clear();  // waits for any clip still being read
  pitched_.clear();
  decoded_.clear();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerDevice::mix(void* self, Uint8* stream, int len) {
  auto& m = *static_cast<MixerDevice*>(self);
  std::memset(stream, 0, static_cast<size_t>(len));  // signed 16-bit silence
  const auto want = static_cast<size_t>(len);
  for (Voice& v : m.voices_) {
    if (!v.active || v.paused || !v.sound) continue;
    const uint8_t* pcm = v.sound->data;
    const size_t size = v.sound->bytes;
    size_t filled = 0;
    while (filled < want && v.active) {
      if (v.at >= size) {
        if (v.loop && size > 0) {
          v.at = 0;
        } else {
          v.active = false;
          break;
        }
      }
      const size_t n = std::min(want - filled, size - v.at);
      if (v.gain != static_cast<float>(v.volume)) {
        const size_t ramped = mixRamp(stream + filled, pcm + v.at, n, m.format_.channels, v.gain, v.volume);
        if (ramped == 0) v.gain = static_cast<float>(v.volume);  // less than a frame left: nothing to slide over
        filled += ramped;
        v.at += ramped;
        continue;
      }
      SDL_MixAudioFormat(stream + filled, pcm + v.at, m.format_.format, static_cast<Uint32>(n), v.volume);
      filled += n;
      v.at += n;
    }
    if (!v.loop && v.at >= size) v.active = false;
  }
}

MixerDevice::Read MixerDevice::readClip(const std::filesystem::path& file) {
  Read r;
  SDL_AudioSpec wav;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &wav, &buffer, &length)) {
    r.error = SDL_GetError();
    return r;
  }
  r.decoded = Decoded{};  // not emplace(): clang judges the nested type not default-constructible here
  r.decoded->pcm = std::shared_ptr<const uint8_t>(buffer, [](const uint8_t* pcm) { SDL_FreeWAV(const_cast<uint8_t*>(pcm)); });
  r.decoded->bytes = length;
  r.decoded->format = AudioFormat{wav.format, wav.channels, wav.freq};
  return r;
}

std::optional<MixerDevice::Decoded> MixerDevice::mapClip(const std::filesystem::path& file) const {
  std::string why;
  const std::optional<WavInfo> info = readWavInfo(file, &why);
  // Little-endian 16-bit PCM is what the device plays: the file's own bytes, as they are.
  if (!info || info->formatTag != 1 || info->bitsPerSample != 16 || info->blockAlign != info->channels * 2 ||
      format_.format != AUDIO_S16LSB || info->channels != format_.channels || info->sampleRate != format_.rate)
    return std::nullopt;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  void* base = MAP_FAILED;
  if (fstat(fd, &st) == 0 && st.st_size > 0) base = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (base == MAP_FAILED) return std::nullopt;
  const auto size = static_cast<size_t>(st.st_size);
  if (info->dataOffset + info->dataBytes > size) {  // changed since its header was read
    munmap(base, size);
    return std::nullopt;
  }
  Decoded d;
  d.pcm = std::shared_ptr<const uint8_t>(static_cast<const uint8_t*>(base) + info->dataOffset,
                                         [base, size](const uint8_t*) { munmap(base, size); });
  d.bytes = info->dataBytes - info->dataBytes % static_cast<size_t>(info->blockAlign);
  d.format = format_;
  return d;
}

bool MixerDevice::load(const std::string& clip, const std::filesystem::path& file, std::string* error) {
  if (decoded_.count(clip) || reading_.count(clip)) return true;
  // The decoder would wait for ever on a FIFO and read a device without end.
  uint64_t bytes = 0;
  std::string why;
  if (ReadResult r = checkRegularFile(file, kMaxSoundBytes, &bytes, &why); r != ReadResult::Ok) {
    *error = r == ReadResult::Absent ? "no file " + file.string() : "sound " + why;
    return false;
  }
  if (bytes > kReadAhead) {
    // The music is megabytes: mapped, it costs the start nothing (no pages to
    // fault in and fill beside the first frame's) and pages in as it plays.
    // Our sound files are replaced by renaming, never rewritten in place, so
    // the mapping stays whole.
    if (std::optional<Decoded> mapped = mapClip(file)) {
      decoded_.emplace(clip, std::move(*mapped));
      return true;
    }
    try {
      reading_[clip] = std::async(std::launch::async, [file] {
        Read r = readClip(file);
        SDL_TLSCleanup();  // SDL keeps an error buffer per thread; this one ends here
        return r;
      });
      return true;
    } catch (const std::system_error&) {
      reading_.erase(clip);  // no thread to spare: read it here
    }
  }
  Read r = readClip(file);
  if (!r.decoded) {
    *error = r.error;
    return false;
  }
  decoded_.emplace(clip, std::move(*r.decoded));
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
  const Decoded& d = source->second;
  auto p = std::make_unique<Pitched>();
  if (pitchCents == 100 && d.format.format == format_.format && d.format.channels == format_.channels &&
      d.format.rate == format_.rate && d.bytes > 0) {
    // Already what the device plays: no copy.
    p->data = d.pcm.get();
    p->bytes = d.bytes;
  } else {
    p->converted = resample(d.pcm.get(), d.bytes, d.format, format_, static_cast<float>(pitchCents) / 100.0f, error);
    if (p->converted.empty()) return nullptr;
    p->data = p->converted.data();
    p->bytes = p->converted.size();
  }
  const Pitched* made = p.get();
  pitched_.emplace(std::move(key), std::move(p));
  return made;
}

int MixerDevice::play(const std::string& clip, int pitchCents, float volume, bool loop, std::string* error) {
  if (auto reading = reading_.find(clip); reading != reading_.end()) {
    if (reading->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return kNotReady;
    Read r = reading->second.get();
    reading_.erase(reading);
    if (!r.decoded) {
      *error = "can't decode it: " + r.error;
      return -1;
    }
    decoded_.emplace(clip, std::move(*r.decoded));
  }
  const Pitched* sound = pitched(clip, pitchCents, error);
  if (!sound) return -1;
  Locked lock(device_);
  auto free = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.active; });
  if (free == voices_.end()) {
    *error = "no free channels";
    return -1;
  }
  *free = Voice{sound, 0, true, false, loop, SDL_MIX_MAXVOLUME};
  const int channel = static_cast<int>(free - voices_.begin());
  free->volume = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * SDL_MIX_MAXVOLUME));
  free->gain = static_cast<float>(free->volume);  // a clip starts from its own first sample: nothing to slide
  return channel;
}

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
  return Sound{sound->data, sound->bytes, format_};
}

}  // namespace eng
