#pragma once
// Our mixer behind the browser's autoplay rule. Until the page's first tap or
// key the browser keeps Web Audio stopped and asks the mixer for nothing, so
// whatever starts meanwhile waits at its first sample. The music (a loop)
// waits there and is heard from its beginning at the first tap; a one-shot
// sound is let go at once, or the first tap would set off every splash and
// click since the page opened, all together.
#include <memory>

#include "engine/audio/audio_device.h"

namespace eng {

class AutoplayDevice final : public AudioDevice {
 public:
  /// Wraps the mixer on SDL's Web Audio output (its AudioContext must exist)
  /// and asks the browser to start the sound at each tap or key until it runs.
  explicit AutoplayDevice(std::unique_ptr<AudioDevice> mixer);

  /// True while the browser holds the sound: no tap or key yet.
  static bool held();

  bool audible() const override { return mixer_->audible(); }
  int channelCount() const override { return mixer_->channelCount(); }
  bool load(const std::string& clip, const std::filesystem::path& file, std::string* error) override {
    return mixer_->load(clip, file, error);
  }
  int play(const std::string& clip, int pitchCents, float volume, bool loop, std::string* error) override;
  void halt(int channel) override { mixer_->halt(channel); }
  void setVolume(int channel, float volume) override { mixer_->setVolume(channel, volume); }
  void pause(int channel, bool on) override { mixer_->pause(channel, on); }
  int playing() const override { return mixer_->playing(); }
  int paused() const override { return mixer_->paused(); }
  std::optional<Sound> soundOn(int channel) const override { return mixer_->soundOn(channel); }

 private:
  std::unique_ptr<AudioDevice> mixer_;
};

}  // namespace eng
