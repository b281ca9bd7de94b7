/*
 * Logs links as if opened; sound_ decides which audio device the caller gets.
 */
#include "engine/platform/null/null_platform.h"

#include "engine/audio/audio_device.h"
#include "engine/audio/sdl/mixer_device.h"
#include "engine/log.h"

namespace eng {

bool NullPlatform::openUrl(std::string_view url) {
  log_.line("Open URL: " + std::string(url));
  return true;
}

std::unique_ptr<AudioDevice> NullPlatform::openAudio(std::string* error) {
  // Only this path can fill error; the silent one ignores it.
  if (sound_) return MixerDevice::open(error);
  return makeSilentAudioDevice();
}

}  // namespace eng
