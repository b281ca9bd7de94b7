// The desktop opens SDL2_image, giflib and SDL2_ttf (and fontconfig, libcurl) at run
// time through SDL's loader. A page has no shared libraries: what it needs is
// linked in, and these stand in for the loader so the same code finds it.
// Anything else cannot be opened, which the callers report as a missing library.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <gif_lib.h>

#include <cstring>

#include "runtime_libraries.h"

namespace {

struct Symbol {
  const char* library;
  const char* name;
  void* address;
};

#define DOLPHIN_LINKED(library, name) {library, #name, reinterpret_cast<void*>(&name)}
constexpr const char* kImage = kImageLibrary;
constexpr const char* kGif = kGifLibrary;
constexpr const char* kTtf = kTtfLibrary;
const Symbol kLinked[] = {
    DOLPHIN_LINKED(kImage, IMG_LoadPNG_RW),
    DOLPHIN_LINKED(kImage, IMG_LoadJPG_RW),
    DOLPHIN_LINKED(kGif, DGifOpen),
    DOLPHIN_LINKED(kGif, DGifCloseFile),
    DOLPHIN_LINKED(kGif, DGifGetRecordType),
    DOLPHIN_LINKED(kGif, DGifGetImageDesc),
    DOLPHIN_LINKED(kGif, DGifGetLine),
    DOLPHIN_LINKED(kGif, DGifGetExtension),
    DOLPHIN_LINKED(kGif, DGifGetExtensionNext),
    DOLPHIN_LINKED(kGif, DGifExtensionToGCB),
    DOLPHIN_LINKED(kGif, GifErrorString),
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

// The handle of a linked library is its name.
void* openLinked(const char* file) {
  for (const Symbol& s : kLinked)
    if (file && std::strcmp(file, s.library) == 0) return const_cast<char*>(s.library);
  return nullptr;
}

void* findLinked(void* handle, const char* name) {
  for (const Symbol& s : kLinked)
    if (handle == s.library && name && std::strcmp(name, s.name) == 0) return s.address;
  return nullptr;
}

}  // namespace

// SDL's loader (engine/worker_library.cpp); its own on this platform only
// says "not implemented".
extern "C" void* SDL_LoadObject(const char* file) {
  void* handle = openLinked(file);
  if (!handle) SDL_SetError("%s is not linked into the page", file ? file : "(null)");
  return handle;
}

extern "C" void* SDL_LoadFunction(void* handle, const char* name) {
  void* address = findLinked(handle, name);
  if (!address) SDL_SetError("%s is not linked into the page", name ? name : "(null)");
  return address;
}

extern "C" void SDL_UnloadObject(void*) {}

// The C library's loader, for the few callers that use it directly.
extern "C" void* dlopen(const char* file, int) { return openLinked(file); }
extern "C" void* dlsym(void* handle, const char* name) { return findLinked(handle, name); }
extern "C" int dlclose(void*) { return 0; }
