#pragma once
// SDL2_ttf (and fontconfig, see font_file.cpp) opened with dlopen instead of linked: loading them
// (FreeType, HarfBuzz, GLib with them) costs milliseconds of every start,
// and a start whose texts are all cooked needs neither. Each library is
// opened once per process, on whichever thread asks first; a missing one is
// an error message and nullptr, never a crash.
#include <SDL_ttf.h>

#include <cstring>
#include <mutex>
#include <string>

namespace s2d {

struct TtfApi {
  decltype(&TTF_Init) init;
  decltype(&TTF_WasInit) wasInit;
  decltype(&TTF_OpenFont) openFont;
  decltype(&TTF_CloseFont) closeFont;
  decltype(&TTF_SetFontHinting) setFontHinting;
  decltype(&TTF_SetFontOutline) setFontOutline;
  decltype(&TTF_RenderUTF8_Blended) renderBlended;
  decltype(&TTF_RenderUTF8_Blended_Wrapped) renderBlendedWrapped;
};

/// SDL2_ttf, started (TTF_Init done), or nullptr with *error saying why.
const TtfApi* ttfLibrary(std::string* error);

/// Opens `file` once per process and fills `slots` with its symbols `names`
/// (all or none); false with *error saying why. The library stays loaded.
bool openLibrary(const char* file, const char* const* names, size_t count, void** slots, std::string* error);

/// A table of function pointers `Api` (in the order of `names`) from `file`,
/// loaded on the first call from any thread and then started by `start`
/// (when given); nullptr with *error saying why.
template <class Api, size_t N>
const Api* sharedLibrary(const char* file, const char* const (&names)[N], std::string* error,
                         bool (*start)(const Api&, std::string*) = nullptr) {
  static_assert(sizeof(Api) == N * sizeof(void*), "one name per symbol");
  static std::once_flag once;
  static Api api{};
  static bool ok = false;
  static std::string why;
  std::call_once(once, [&] {
    void* slots[N];
    ok = openLibrary(file, names, N, slots, &why);
    if (ok) std::memcpy(&api, slots, sizeof slots);
    if (ok && start) ok = start(api, &why);
  });
  if (!ok && error) *error = why;
  return ok ? &api : nullptr;
}


}  // namespace s2d
