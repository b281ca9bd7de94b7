// The renderer's two backends: chosen from the SDL renderer, and the GPU one
// (OpenGL on Mesa's software rasteriser, through SDL's offscreen driver)
// drawing the game's screens as the software one does, give or take its
// filtering and fractional placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "sprite2d/render/backend.h"
#include "sprite2d/render/offscreen.h"
#include "sprite2d/render/renderer.h"

namespace {

TEST(Backend, TheGpuOneDrawsTheGamesScreensAsTheSoftwareOneDoes) {
#if defined(__SANITIZE_ADDRESS__)
  // Mesa's driver keeps allocations past its unloading with the window, where
  // the leak checker sees them without a library to name or suppress.
  GTEST_SKIP() << "Mesa's GL driver under the leak checker";
#endif
  // Each test runs in a process of its own: this one may pick its driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("gpu", 0, 0, 960, 640, SDL_WINDOW_HIDDEN);
  SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!sdl) {
    if (window) SDL_DestroyWindow(window);
    GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
  }
  eng::EngineConfig config;
  config.sceneDirs = eng::sceneDirs();
  eng::Engine engine(config);
  engine.log().setSink({});
  app::registerAllTypes(engine.registry());
  std::string error;
  auto software = s2d::Offscreen::create(&error);
  ASSERT_NE(software, nullptr) << error;
  EXPECT_STREQ(software->renderer().backendName(), "software");
  {
    s2d::Renderer gpu(sdl);
    EXPECT_STREQ(gpu.backendName(), "gpu");
    for (const char* scene : {"Main_Menu", "Level_8"}) {
      SCOPED_TRACE(scene);
      engine.loadSceneNow(scene);
      for (int i = 0; i < 40; ++i) engine.step(1.0 / 60);
      software->draw(engine);
      std::vector<Uint32> shown(960 * 640);
      for (int frame = 0; frame < 2; ++frame) gpu.draw(engine);  // a second frame over the first: cleared between
      ASSERT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 960 * 4), 0) << SDL_GetError();
      const SDL_Surface* soft = software->pixels();
      int near = 0;
      for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 960; ++x) {
          const Uint32 a = shown[static_cast<size_t>(y) * 960 + static_cast<size_t>(x)];
          const Uint32 b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(soft->pixels) + y * soft->pitch)[x];
          int most = 0;
          for (int k = 0; k < 3; ++k)
            most = std::max(most, std::abs(static_cast<int>((a >> (8 * k)) & 255) - static_cast<int>((b >> (8 * k)) & 255)));
          near += most <= 24;
        }
      // Linear filtering and fractional placement soften edges; everything else matches.
      EXPECT_GT(near, 960 * 640 * 95 / 100) << "pixels near the software backend's";
    }
  }
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(window);
}

}  // namespace
