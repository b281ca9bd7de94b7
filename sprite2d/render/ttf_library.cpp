/*
 * Binds the SDL2_ttf entry points by name into one table and starts the library before the table
 * is handed out.
 */
#include "sprite2d/render/ttf_library.h"
#include "runtime_libraries.h"

namespace s2d {

const TtfApi* ttfLibrary(std::string* error) {
  return sharedLibrary<TtfApi>(
      kTtfLibrary,
      [](eng::WorkerLibrary& l, TtfApi& ttf) {
        l.symbol("TTF_Init", ttf.init);
        l.symbol("TTF_WasInit", ttf.wasInit);
        l.symbol("TTF_OpenFont", ttf.openFont);
        l.symbol("TTF_CloseFont", ttf.closeFont);
        l.symbol("TTF_SetFontHinting", ttf.setFontHinting);
        l.symbol("TTF_SetFontOutline", ttf.setFontOutline);
        l.symbol("TTF_RenderUTF8_Blended", ttf.renderBlended);
        l.symbol("TTF_RenderUTF8_Blended_Wrapped", ttf.renderBlendedWrapped);
      },
      error,
      [](const TtfApi& ttf) {
        // TTF_Init returns 0 on success. A library already running is not initialised again,
        // because SDL_ttf counts its TTF_Init calls.
        if (ttf.wasInit() || ttf.init() == 0) return std::string();
        return std::string("SDL_ttf does not start: ") + SDL_GetError();
      });
}

}  // namespace s2d
