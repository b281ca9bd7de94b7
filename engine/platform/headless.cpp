/*
 * Answers link requests with a log line and success, and chooses between the real mixer and a
 * silent device.
 */
#include "engine/platform/headless.h"

#include "engine/audio/audio_device.h"
#include "engine/audio/sdl/mixer_device.h"
#include "engine/log.h"

namespace eng {

bool HeadlessPlatform::openUrl(std::string_view url) {
  log_.line("Open URL: " + std::string(url));
  return true;
}

std::unique_ptr<AudioDevice> HeadlessPlatform::openAudio(std::string* error) {
  // A mixer that fails to open is not replaced by the silent device.
  if (sound_) return MixerDevice::open(error);
  return makeSilentAudioDevice();
}

}  // namespace eng
