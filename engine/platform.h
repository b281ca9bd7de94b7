#pragma once
// Services of the device the game runs on. The front end gives its backend
// to the engine at construction (engine/platform/sdl for a window,
// engine/platform/null for scripted runs); an engine without one gets null.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

class AudioDevice;

class Platform {
 public:
  virtual ~Platform() = default;
  /// Shows an http or https address in the device's browser. The engine has
  /// checked the address and passed the grown-up gate before calling this.
  /// False, with one log line saying why, when nothing could be opened.
  virtual bool openUrl(std::string_view url) = 0;
  /// The game asked to end (the engine has logged it and will stop its frames).
  virtual void quit() = 0;
  /// Whether the device has a connection at all; the engine's own switch
  /// (--offline, `net off`) can only take it away.
  virtual bool networkReachable() const = 0;
  /// The sound output; nullptr with *error set when there is none (the
  /// engine then plays silently).
  virtual std::unique_ptr<AudioDevice> openAudio(std::string* error) = 0;
  /// True while `file` of the game's data is not there yet but on its way
  /// (the browser fetches sounds and most art after the first frame): a
  /// reader then asks again later instead of reporting it missing.
  virtual bool stillArriving(const std::filesystem::path& file) const {
    (void)file;
    return false;
  }
};

}  // namespace eng
