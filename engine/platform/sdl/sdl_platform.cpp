#include "engine/platform/sdl/sdl_platform.h"

#include <SDL.h>

#include "engine/audio/sdl/mixer_device.h"
#include "engine/log.h"

namespace eng {

void SdlPlatform::openUrl(std::string_view url) {
  std::string text(url);
  // Checked again here: whatever reaches the desktop's opener is a web address and nothing else.
  if (!(text.starts_with("http://") || text.starts_with("https://"))) {
    log_.error("Not opening " + text + ": only http and https addresses leave the game");
    return;
  }
  log_.line("Open URL: " + text);
  if (SDL_OpenURL(text.c_str()) != 0) log_.error("Can't open " + text + ": " + SDL_GetError());
}

void SdlPlatform::quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

std::unique_ptr<AudioDevice> SdlPlatform::openAudio(std::string* error) { return MixerDevice::open(error); }

}  // namespace eng
