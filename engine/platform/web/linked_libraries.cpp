// The desktop opens SDL2_image and SDL2_ttf (and fontconfig, libcurl) at run
// time with dlopen. A page has no shared libraries: what it needs is linked
// in, and these stand in for the loader so the same code finds it. Anything
// else cannot be opened, which the callers report as a missing library.
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <dlfcn.h>

#include <cstring>

namespace {

struct Symbol {
  const char* library;
  const char* name;
  void* address;
};

#define DOLPHIN_LINKED(library, name) {library, #name, reinterpret_cast<void*>(&name)}
constexpr const char* kImage = "libSDL2_image-2.0.so.0";
constexpr const char* kTtf = "libSDL2_ttf-2.0.so.0";
const Symbol kLinked[] = {
    DOLPHIN_LINKED(kImage, IMG_Load_RW),
    DOLPHIN_LINKED(kTtf, TTF_Init),
    DOLPHIN_LINKED(kTtf, TTF_WasInit),
    DOLPHIN_LINKED(kTtf, TTF_OpenFont),
    DOLPHIN_LINKED(kTtf, TTF_CloseFont),
    DOLPHIN_LINKED(kTtf, TTF_SetFontHinting),
    DOLPHIN_LINKED(kTtf, TTF_SetFontOutline),
    DOLPHIN_LINKED(kTtf, TTF_RenderUTF8_Blended),
    DOLPHIN_LINKED(kTtf, TTF_RenderUTF8_Blended_Wrapped),
};
#undef DOLPHIN_LINKED

}  // namespace

extern "C" {

void* dlopen(const char* file, int) {
  for (const Symbol& s : kLinked)
    if (file && std::strcmp(file, s.library) == 0) return const_cast<char*>(s.library);  // the handle is the name
  return nullptr;
}

void* dlsym(void* handle, const char* name) {
  for (const Symbol& s : kLinked)
    if (handle == s.library && std::strcmp(name, s.name) == 0) return s.address;
  return nullptr;
}

int dlclose(void*) { return 0; }

}  // extern "C"
