#pragma once
// SDL2_ttf (and fontconfig, see font_file.cpp) opened with dlopen instead of linked: loading them
// (FreeType, HarfBuzz, GLib with them) costs milliseconds of every start,
// and a start whose texts are all cooked needs neither. Each library is
// opened once per process, on whichever thread asks first (the engine's
// WorkerLibrary); a missing one is
// an error message and nullptr, never a crash.
#include <SDL_ttf.h>

#include <string>

#include "engine/worker_library.h"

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

/// A process-wide table of function pointers `Api` from `file`, its symbols
/// found by `bind` (see eng::WorkerLibrary), loaded on the first call from any
/// thread; nullptr with *error saying why. The library stays loaded.
template <class Api>
const Api* sharedLibrary(const char* file, void (*bind)(eng::WorkerLibrary&, Api&), std::string* error,
                         std::string (*start)(const Api&) = nullptr) {
  static Api api{};
  static eng::WorkerLibrary library(
      file, [bind](eng::WorkerLibrary& l) { bind(l, api); },
      start ? eng::WorkerLibrary::StartUp([start] { return start(api); }) : eng::WorkerLibrary::StartUp());
  if (library.ready()) return &api;
  if (error) *error = library.problem();  // names the file
  return nullptr;
}

}  // namespace s2d
