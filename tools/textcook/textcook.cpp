// textcook SCENES_DIR OUT_FILE: renders every text of the scene files into
// the cooked texts file, with the font the game would pick on this machine.
#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "sprite2d/render/font_file.h"
#include "tools/textcook/cook_texts.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: textcook SCENES_DIR OUT_FILE\n");
    return 2;
  }
  std::vector<std::filesystem::path> scenes;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(argv[1], ec))
    if (e.path().extension() == ".json") scenes.push_back(e.path());
  if (ec) {
    std::fprintf(stderr, "textcook: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  std::sort(scenes.begin(), scenes.end());
  std::string note;
  std::string font = s2d::findFontFile(&note);
  if (!note.empty()) std::fprintf(stderr, "textcook: %s\n", note.c_str());
  if (font.empty()) {
    // Not an error: the game draws texts live (or not at all) without a font.
    std::filesystem::remove(argv[2], ec);
    std::fprintf(stderr, "textcook: no font, no cooked texts\n");
    return 0;
  }
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "textcook: SDL: %s\n", SDL_GetError());
    return 1;
  }
  textcook::Result r;
  std::string error;
  bool ok = textcook::cook(scenes, font, argv[2], &r, &error);
  SDL_Quit();
  if (!ok) {
    std::fprintf(stderr, "textcook: %s\n", error.c_str());
    return 1;
  }
  std::printf("textcook: %zu texts, %zu bytes, with %s\n", r.texts, r.bytes, r.fontPath.c_str());
  return 0;
}
