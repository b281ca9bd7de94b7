/*
 * Stands in for a sound device by doing no work: loads succeed, plays fail, and no channel ever
 * exists.
 */
#include "engine/audio/audio_device.h"

namespace eng {

namespace {

class SilentDevice final : public AudioDevice {
 public:
  bool audible() const override { return false; }
  int channelCount() const override { return 0; }
  // Never looks at the file, so a missing clip also returns true.
  bool load(const std::string&, const std::filesystem::path&, std::string*) override { return true; }
  // Writes through error unchecked, so callers must pass a real string.
  int play(const std::string&, int, float, bool, std::string* error) override {
    *error = "no sound device";
    return -1;
  }
  void halt(int) override {}
  void setVolume(int, float) override {}
  void pause(int, bool) override {}
  int playing() const override { return 0; }
  int paused() const override { return 0; }
  std::optional<Sound> soundOn(int) const override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<AudioDevice> makeSilentAudioDevice() { return std::make_unique<SilentDevice>(); }

}  // namespace eng
