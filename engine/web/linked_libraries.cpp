// The desktop opens SDL2_image (and SDL2_ttf, fontconfig, libcurl) at run
// time with dlopen. A page has no shared libraries: what it needs is linked
// in, and these stand in for the loader so the same code finds it. Anything
// else cannot be opened, which the callers report as a missing library.
#include <SDL_image.h>
#include <dlfcn.h>

#include <cstring>

namespace {

struct Symbol {
  const char* library;
  const char* name;
  void* address;
};

const Symbol kLinked[] = {
    {"libSDL2_image-2.0.so.0", "IMG_Load_RW", reinterpret_cast<void*>(&IMG_Load_RW)},
};

}  // namespace

extern "C" {

void* dlopen(const char* file, int) {
  for (const Symbol& s : kLinked)
    if (file && std::strcmp(file, s.library) == 0) return const_cast<char*>(s.library);
  return nullptr;
}

void* dlsym(void* handle, const char* name) {
  for (const Symbol& s : kLinked)
    if (handle == s.library && std::strcmp(name, s.name) == 0) return s.address;
  return nullptr;
}

int dlclose(void*) { return 0; }

}  // extern "C"
