#include "engine/audio/sdl/alsa_messages.h"

#include <SDL_audio.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace eng {

std::mutex AlsaMessages::mutex_;
std::string AlsaMessages::last_;

AlsaMessages::AlsaMessages() {
  // Only once SDL has chosen ALSA and loaded it: a machine that plays through
  // PulseAudio or PipeWire never pays for loading it.
  const char* driver = SDL_GetCurrentAudioDriver();
  if (!driver || std::strcmp(driver, "alsa") != 0) return;
  library_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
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
