#pragma once
// The platform of scripted and test runs: no window, links written to the
// log instead of opened, and silence unless a test asks for the mixer.
#include "engine/platform.h"

namespace eng {

class Log;

class NullPlatform final : public Platform {
 public:
  /// `sound`: open the real mixer (on SDL's dummy driver in tests) instead of the silent device.
  explicit NullPlatform(Log& log, bool sound = false) : log_(log), sound_(sound) {}
  bool openUrl(std::string_view url) override;
  void quit() override {}
  bool networkReachable() const override { return true; }
  std::unique_ptr<AudioDevice> openAudio(std::string* error) override;

 private:
  Log& log_;
  bool sound_;
};

}  // namespace eng
