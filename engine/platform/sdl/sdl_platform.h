#pragma once
// The platform of a real window: links open in the desktop's browser, quit
// closes the window, sound goes through our mixer on SDL's audio.
#include "engine/platform.h"

namespace eng {

class Log;

class SdlPlatform final : public Platform {
 public:
  explicit SdlPlatform(Log& log) : log_(log) {}
  bool openUrl(std::string_view url) override;
  void quit() override;
  /// The desktop offers no reachability signal; the engine's switch still applies.
  bool networkReachable() const override { return true; }
  std::unique_ptr<AudioDevice> openAudio(std::string* error) override;

 private:
  Log& log_;
};

}  // namespace eng
