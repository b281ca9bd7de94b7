#include "sprite2d/render/ttf_library.h"

#include <dlfcn.h>

namespace s2d {

bool openLibrary(const char* file, const char* const* names, size_t count, void** slots, std::string* error) {
  void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    *error = std::string("can't load ") + (why ? why : file);
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    slots[i] = dlsym(lib, names[i]);
    if (!slots[i]) {
      *error = std::string(file) + " has no " + names[i];
      dlclose(lib);
      return false;
    }
  }
  // Never closed: fonts and surfaces made by it may outlive any one owner.
  return true;
}

const TtfApi* ttfLibrary(std::string* error) {
  static const char* const names[] = {"TTF_Init",           "TTF_WasInit",        "TTF_OpenFont",
                                      "TTF_CloseFont",      "TTF_SetFontHinting", "TTF_SetFontOutline",
                                      "TTF_RenderUTF8_Blended", "TTF_RenderUTF8_Blended_Wrapped"};
  return sharedLibrary<TtfApi>("libSDL2_ttf-2.0.so.0", names, error, [](const TtfApi& ttf, std::string* why) {
    if (ttf.wasInit() || ttf.init() == 0) return true;
    *why = std::string("SDL_ttf does not start: ") + SDL_GetError();
    return false;
  });
}

}  // namespace s2d
