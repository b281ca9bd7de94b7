#include "engine/audio/sdl/alsa_messages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {

std::mutex AlsaMessages::mutex_;
std::string AlsaMessages::last_;

AlsaMessages::AlsaMessages() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver && *driver && std::strcmp(driver, "alsa") != 0) return;
  // The same library SDL opens for its ALSA driver, so the handler is the one it uses.
  library_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!library_) return;
  setHandler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
  if (!setHandler_) return;
  {
    std::lock_guard lock(mutex_);
    last_.clear();
  }
  setHandler_(reinterpret_cast<void*>(&AlsaMessages::record));
}

AlsaMessages::~AlsaMessages() {
  if (setHandler_) setHandler_(nullptr);  // ALSA's own handler, printing to stderr
  if (library_) dlclose(library_);
}

std::string AlsaMessages::last() const {
  std::lock_guard lock(mutex_);
  return last_;
}

void AlsaMessages::record(const char*, int, const char*, int, const char* fmt, ...) {
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
  va_end(args);
  std::lock_guard lock(mutex_);
  last_ = text;
}

}  // namespace eng
