/*
 * The scene-side half of a sound: it holds the settings and per-play state, while AudioSystem does
 * the playing and writes that state. Playing creates the service on demand; stopping, querying and
 * changing volume only look for an existing one. Enabling may start the sound, and disabling or
 * destroying stops it.
 */
#include "engine/audio/audio_source.h"

#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/engine.h"
#include <nlohmann/json.hpp>

namespace eng {

void AudioSource::play() {
  // Counted before the service decides anything, so a play refused for a missing clip still
  // counts.
  ++plays_;
  engine().system<AudioSystem>().play(*this);
}

void AudioSource::stop() {
  // No service yet means nothing ever played.
  if (auto* audio = engine().findSystem<AudioSystem>()) audio->stop(*this);
  playing_ = false;
}

bool AudioSource::isPlaying() const {
  auto* audio = engine().findSystem<AudioSystem>();
  // The answer is worked out from the audio clock, because playing_ stays true after a clip runs
  // out.
  return audio && audio->isPlaying(*this);
}

void AudioSource::setVolume(float v) {
  // The service limits the value and passes it to a sounding channel; without one it is just
  // stored.
  if (auto* audio = engine().findSystem<AudioSystem>()) audio->setVolume(*this, v);
  else volume = v;
}

// The device opens with the first source, not in the middle of a frame's sound.
void AudioSource::awake() { engine().system<AudioSystem>(); }

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

// A source that goes inactive falls silent, as it does when destroyed.
void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

void registerAudio(Registry& registry) {
  registry.add<AudioSource>("AudioSource")
      .setting("clip",
               [](AudioSource& s, const nlohmann::json& j) {
                 auto name = j.get<std::string>();
                 // The name becomes part of a file path, so separators and dots are refused here.
                 if (!AudioSystem::validClipName(name)) throw SettingError("clip '" + name + "' must be a plain sound name like \"pop\"");
                 s.clip = std::move(name);
               })
      .setting("volume",
               [](AudioSource& s, const nlohmann::json& j) {
                 float v = j.get<float>();
                 // Written as a negated range so that NaN, which fails both comparisons, is
                 // refused as well.
                 if (!(v >= 0 && v <= 1)) throw SettingError("volume must be between 0 and 1");
                 s.volume = v;
               })
      .setting("pitch",
               [](AudioSource& s, const nlohmann::json& j) {
                 float p = j.get<float>();
                 if (!(p >= AudioSystem::kMinPitch && p <= AudioSystem::kMaxPitch))
                   throw SettingError("pitch must be between 0.1 and 4");
                 s.pitch = p;
               })
      .setting("loop", &AudioSource::loop)
      .setting("playOnAwake", &AudioSource::playOnAwake)
      .op("play", &AudioSource::play)
      .op("stop", &AudioSource::stop);
}

}  // namespace eng
