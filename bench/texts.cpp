// The menu's texts made into textures by a fresh text cache, as a start
// does: unpacked from the build's cooked texts, or rendered live with
// SDL2_ttf (library and font already loaded, so only the rendering counts).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <fstream>

#include "engine/assets.h"
#include "sprite2d/render/backend.h"
#include "sprite2d/render/text_cache.h"
#include "tools/textcook/cook_texts.h"

namespace {

void menuTexts(benchmark::State& state, bool cooked) {
  std::ifstream in(std::string(DOLPHIN_SOURCE_DIR) + "/assets/scenes/Main_Menu.json");
  // Each text at 1x then 2x (see sceneTexts): every other one is what a 960 x 640 start draws.
  std::vector<textcook::Request> texts = textcook::sceneTexts(nlohmann::json::parse(in));
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
  auto backend = s2d::Backend::open(sdl);
  std::string error;
  auto report = [&](const std::string& l) { error = l; };
  std::filesystem::path file = cooked ? eng::cookedDir() / "texts.bin" : std::filesystem::path{};
  {
    s2d::TextCache warm(*backend, {});
    warm.get("warm", 20, {1, 1, 1, 1}, {}, report);  // loads SDL2_ttf and finds the font once
  }
  size_t live = 0;
  for (auto _ : state) {
    s2d::TextCache cache(*backend, file);
    for (size_t i = 0; i < texts.size(); i += 2) benchmark::DoNotOptimize(cache.get(texts[i].text, texts[i].px,
                                                                                    texts[i].fill, texts[i].outline, report));
    live = cache.renderedLive();
  }
  state.counters["texts"] = static_cast<double>((texts.size() + 1) / 2);
  state.counters["live"] = static_cast<double>(live);
  if (!error.empty()) state.SkipWithError(error.c_str());
  backend.reset();
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(s);
}

void BM_MenuTextsCooked(benchmark::State& state) { menuTexts(state, true); }
void BM_MenuTextsLive(benchmark::State& state) { menuTexts(state, false); }
BENCHMARK(BM_MenuTextsCooked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuTextsLive)->Unit(benchmark::kMillisecond);

}  // namespace
