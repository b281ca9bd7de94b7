#pragma once
// The platform of the browser build: links open in a new tab with no way
// back into the page, the tab's connection state is the network's, sound
// goes through our mixer on SDL's Web Audio output.
#include "engine/platform.h"

namespace eng {

class Log;

class WebPlatform final : public Platform {
 public:
  explicit WebPlatform(Log& log) : log_(log) {}
  /// True once the browser was asked: with noopener it tells nothing of a
  /// blocked pop-up, so only a refused address or a throwing call is false.
  bool openUrl(std::string_view url) override;
  /// A page cannot close its tab: the run's frames stop and the page stays.
  void quit() override {}
  /// navigator.onLine: false only when the device knows it has no connection.
  bool networkReachable() const override;
  std::unique_ptr<AudioDevice> openAudio(std::string* error) override;
  /// A file of a pack the page has not fetched yet (app/web/packs.js).
  bool stillArriving(const std::filesystem::path& file) const override;

 private:
  Log& log_;
};

}  // namespace eng
