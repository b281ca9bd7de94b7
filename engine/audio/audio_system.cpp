/*
 * Keeps the game's view of which sounds play, and drives the device to match. play() records the
 * start on a pausable clock and queues the source; lateStep later hands queued sources to the
 * device, which answers with a channel. Sources whose clip file has not arrived wait in a second
 * list first. The queues and the channel table hold plain pointers, so a source must be taken out
 * of them through stop() before it goes away.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/wav_info.h"
#include "engine/engine.h"

namespace eng {

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {
  // Made while the app is away: start held, as the others were.
  paused_ = engine.appPaused();
  // If the service starts paused, clock() subtracts the time since this moment, so it stands at
  // its first reading until resumed.
  pausedAt_ = engine.time().unscaledTime;
  std::string error;
  device_ = engine.platform().openAudio(&error);
  if (!device_) {
    engine.log().line("Audio: no sound device (" + error + "), the game plays silently");
    device_ = makeSilentAudioDevice();
  }
  channelOwner_.assign(static_cast<size_t>(device_->channelCount()), nullptr);
  if (paused_) device_->pause(-1, true);
}

AudioSystem::~AudioSystem() = default;

bool AudioSystem::validClipName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

const AudioSystem::Clip& AudioSystem::clip(const std::string& name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  static const Clip kArriving{.arriving = true};
  const auto file = cookedDir() / "sounds" / (name + ".wav");
  // This answer is not stored in clips_, so the next call asks again until the file is there.
  if (validClipName(name) && engine_.platform().stillArriving(file)) return kArriving;
  // A clip that fails is remembered too, so its log line comes once.
  Clip& c = clips_[name];
  if (!validClipName(name)) {
    engine_.log().error("Audio: no clip named '" + name + "'");
    return c;
  }
  std::string error;
  auto info = readWavInfo(file, &error);
  if (!info) {
    engine_.log().error("Audio: can't load clip '" + name + "': " + error);
    return c;
  }
  if (!device_->load(name, file, &error)) {
    engine_.log().error("Audio: can't decode clip '" + name + "': " + error);
    return c;
  }
  c.ok = true;
  c.seconds = info->seconds();
  return c;
}

// Real time less all pauses. Paused at 10 s and resumed at 14 s, it reads 10 throughout the pause
// and 11 at 15 s, so a sound's remaining length survives the pause.
double AudioSystem::clock() const {
  const double now = engine_.time().unscaledTime;
  return now - pausedTotal_ - (paused_ ? now - pausedAt_ : 0);
}

void AudioSystem::play(AudioSource& source) {
  // Clears the previous play's queue entries and channel first, so a restart never queues a source
  // twice.
  stop(source);
  if (source.clip.empty()) {
    engine_.log().error("Audio: '" + source.object().name() + "' has no clip to play");
    return;
  }
  const Clip& c = clip(source.clip);
  // A sound not there yet: an effect is skipped (heard late it would be
  // wrong); music waits and starts once its clip is in.
  if (c.arriving && !source.loop) return;
  if (!c.ok && !c.arriving) return;
  float pitch = source.pitch;
  if (!(pitch >= kMinPitch && pitch <= kMaxPitch)) {
    float kept = std::isnan(pitch) ? 1.0f : std::clamp(pitch, kMinPitch, kMaxPitch);
    engine_.log().error("Audio: pitch " + std::to_string(pitch) + " of '" + source.object().name() +
                        "' is out of range, playing at " + std::to_string(kept));
    pitch = kept;
  }
  source.pitchCents_ = static_cast<int>(std::lround(pitch * 100.0f));
  // Uses the rounded pitch the device is given: a 2 s clip at pitch 2 has 200 hundredths and lasts
  // 1 s.
  source.length_ = c.seconds * 100.0 / source.pitchCents_;
  source.looping_ = source.loop;
  source.startedAt_ = clock();
  source.playing_ = true;
  if (c.arriving) {
    // Only looping sources get here, and isPlaying ignores length for those; lateStep fills it in
    // once the clip is loaded.
    awaitingClip_.push_back(&source);
    return;
  }
  if (device_->audible()) {
    source.pendingStart_ = true;
    pending_.push_back(&source);
  }
}

void AudioSystem::stop(AudioSource& source) {
  source.playing_ = false;
  std::erase(awaitingClip_, &source);
  if (source.pendingStart_) {
    source.pendingStart_ = false;
    std::erase(pending_, &source);
  }
  if (source.channel_ >= 0) {
    auto& owner = channelOwner_[static_cast<size_t>(source.channel_)];
    // The channel may have passed to another source since, and halting it then would cut off the
    // wrong sound.
    if (owner == &source) {
      device_->halt(source.channel_);
      owner = nullptr;
    }
    source.channel_ = -1;
  }
}

bool AudioSystem::isPlaying(const AudioSource& source) const {
  return source.playing_ && (source.looping_ || clock() - source.startedAt_ < source.length_);
}

void AudioSystem::setVolume(AudioSource& source, float volume) {
  // NaN is handled apart because clamp would let it through; 1.5 becomes 1.
  source.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  if (source.channel_ >= 0 && channelOwner_[static_cast<size_t>(source.channel_)] == &source)
    device_->setVolume(source.channel_, muted_ ? 0.0f : source.volume);
}

void AudioSystem::setMuted(bool muted) {
  // Sources keep their own volume while muted, so unmuting can restore it from each channel's
  // owner.
  muted_ = muted;
  for (size_t ch = 0; ch < channelOwner_.size(); ++ch)
    if (AudioSource* owner = channelOwner_[ch]) device_->setVolume(static_cast<int>(ch), muted ? 0.0f : owner->volume);
}

void AudioSystem::setPaused(bool paused) {
  // A repeated pause must not move pausedAt_, or the time already spent paused would be counted as
  // played.
  if (paused == paused_) return;
  const double now = engine_.time().unscaledTime;
  if (paused) pausedAt_ = now;
  else pausedTotal_ += now - pausedAt_;
  paused_ = paused;
  device_->pause(-1, paused);
}

void AudioSystem::lateStep(float) {
  std::erase_if(awaitingClip_, [this](AudioSource* source) {
    const Clip& c = clip(source->clip);
    if (c.arriving) return false;
    if (!c.ok) {
      source->playing_ = false;  // it never came: as a clip that cannot play (told once by clip())
    } else {
      source->length_ = c.seconds * 100.0 / source->pitchCents_;
      if (device_->audible()) {
        source->pendingStart_ = true;
        pending_.push_back(source);
      }
    }
    return true;
  });
  std::vector<AudioSource*> due;
  // Taking the list away first lets startOnDevice queue a source again for the next frame without
  // disturbing this loop.
  due.swap(pending_);
  for (AudioSource* source : due) {
    source->pendingStart_ = false;
    // A sound requested by an object already being destroyed is dropped before it reaches the
    // device.
    if (!source->playing_ || source->object().pendingDestroy()) continue;
    startOnDevice(*source);
  }
}

void AudioSystem::startOnDevice(AudioSource& source) {
  std::string error;
  int channel = device_->play(source.clip, source.pitchCents_, muted_ ? 0.0f : source.volume, source.looping_, &error);
  if (channel == AudioDevice::kNotReady) {
    // A long clip still being read: its sound starts a frame or two late.
    source.pendingStart_ = true;
    pending_.push_back(&source);
    return;
  }
  if (channel < 0) {
    // The game's logic still sees the source play; only the speakers miss it.
    engine_.log().error("Audio: can't play clip '" + source.clip + "': " + error);
    return;
  }
  ++deviceStarts_;
  auto& owner = channelOwner_[static_cast<size_t>(channel)];
  // The old owner must forget the channel, since its own finished sound never cleared the number.
  if (owner && owner != &source) owner->channel_ = -1;  // its sound had ended; the channel is reused
  owner = &source;
  source.channel_ = channel;
  // The pause of all channels came before this one started, so it is held separately.
  if (paused_) device_->pause(channel, true);
}

void AudioSystem::behaviourDestroyed(Behaviour& behaviour) {
  auto* source = dynamic_cast<AudioSource*>(&behaviour);
  if (!source) return;
  // Removes the pointers that would otherwise outlive the source.
  stop(*source);
}

std::optional<AudioDevice::Sound> AudioSystem::deviceSound(const AudioSource& source) const {
  // A channel number counts only while the table still names this source as its owner.
  if (source.channel_ < 0 || channelOwner_[static_cast<size_t>(source.channel_)] != &source)
    return std::nullopt;
  return device_->soundOn(source.channel_);
}

}  // namespace eng
