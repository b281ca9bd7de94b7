/*
 * Carries the engine's requests over to the page's JavaScript: links, connection state and files
 * still being fetched are each one synchronous call whose 1 or 0 becomes a bool. Sound is the
 * usual mixer inside a wrapper for autoplay.
 */
#include "engine/platform/web/web_platform.h"

#include <emscripten.h>

#include <string>

#include "engine/audio/sdl/mixer_device.h"
#include "engine/audio/web/autoplay_device.h"
#include "engine/log.h"

namespace eng {

bool WebPlatform::openUrl(std::string_view url) {
  std::string text(url);
  // Checked again here: whatever reaches the browser is a web address and nothing else.
  if (!(text.starts_with("http://") || text.starts_with("https://"))) {
    log_.error("Not opening " + text + ": only http and https addresses leave the game");
    return false;
  }
  log_.line("Open URL: " + text);
  // noopener: the page opened gets no handle on the game's page.
  const bool asked = EM_ASM_INT({
    try {
      window.open(UTF8ToString($0), "_blank", "noopener,noreferrer");
      return 1;
    } catch (e) {
      return 0;
    }
  }, text.c_str());
  // With noopener, window.open returns null even on success, so only an exception counts as a
  // refusal.
  if (!asked) log_.error("Can't open " + text + ": the browser refused");
  return asked;
}

bool WebPlatform::networkReachable() const {
  // Only an explicit false means offline; a missing navigator or onLine counts as connected.
  return EM_ASM_INT({ return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0; }) != 0;
}

bool WebPlatform::stillArriving(const std::filesystem::path& file) const {
  // A page that defines no such hook has nothing on its way.
  return EM_ASM_INT({ return Module.stillArriving && Module.stillArriving(UTF8ToString($0)) ? 1 : 0; },
                    file.c_str()) != 0;
}

std::unique_ptr<AudioDevice> WebPlatform::openAudio(std::string* error) {
  std::unique_ptr<AudioDevice> mixer = MixerDevice::open(error);
  // Keeps the wrapper from being built around null; error passes through from the mixer.
  if (!mixer) return nullptr;
  return std::make_unique<AutoplayDevice>(std::move(mixer));
}

}  // namespace eng
