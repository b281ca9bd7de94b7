#include "engine/platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/audio/sdl/mixer_device.h"
#include "engine/log.h"

namespace eng {

namespace {

#if defined(__linux__) || defined(__FreeBSD__)
// SDL hands the address to xdg-open in a process of its own and reports
// success whether or not that program exists, so look for it first.
bool desktopOpenerFound() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t from = 0;
  while (from <= dirs.size()) {
    size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    std::string dir = dirs.substr(from, to - from);
    if (!dir.empty() && access((dir + "/xdg-open").c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}
#else
bool desktopOpenerFound() { return true; }
#endif

}  // namespace

bool SdlPlatform::openUrl(std::string_view url) {
  std::string text(url);
  // Checked again here: whatever reaches the desktop's opener is a web address and nothing else.
  if (!(text.starts_with("http://") || text.starts_with("https://"))) {
    log_.error("Not opening " + text + ": only http and https addresses leave the game");
    return false;
  }
  if (!desktopOpenerFound()) {
    log_.error("Can't open " + text + ": this machine has no program to open web addresses (xdg-open)");
    return false;
  }
  if (SDL_OpenURL(text.c_str()) != 0) {
    log_.error("Can't open " + text + ": " + SDL_GetError());
    return false;
  }
  log_.line("Open URL: " + text);
  return true;
}

void SdlPlatform::quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

std::unique_ptr<AudioDevice> SdlPlatform::openAudio(std::string* error) { return MixerDevice::open(error); }

}  // namespace eng
