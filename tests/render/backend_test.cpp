// The renderer's two backends: chosen from the SDL renderer, and the GPU one
// (OpenGL on Mesa's software rasteriser, through SDL's offscreen driver)
// drawing the game's screens as the software one does, give or take its
// filtering and fractional placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "sprite2d/render/backend.h"
#include "sprite2d/render/offscreen.h"
#include "sprite2d/render/quad.h"
#include "sprite2d/render/renderer.h"
#include "sprite2d/render/software/software_backend.h"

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

// Art kept as a picture draws the bytes the same art in a streaming texture
// draws, whether the software backend draws it itself or hands it to SDL;
// and only SDL's drawing makes the picture a texture.
TEST(Backend, APictureDrawsAsItsTextureAndBecomesOneOnlyForSdl) {
  constexpr int kW = 48, kH = 40;
  std::vector<Uint32> art(kW * kH);
  std::mt19937 rng(5);
  for (Uint32& p : art) p = (rng() & 0xffffffu) | (rng() % 3 == 0 ? 0xff000000u : (rng() & 255u) << 24);

  struct Case {
    const char* name;
    float width, height, angle;
    eng::Color colour;
  };
  const Case cases[] = {
      {"straight", kW, kH, 0, {1, 1, 1, 1}},
      {"scaled", kW * 1.5f, kH * 0.75f, 0, {1, 1, 1, 1}},
      {"turned", kW, kH, 30, {1, 1, 1, 1}},
      {"tinted and faded", kW, kH, 0, {0.4f, 0.9f, 0.2f, 0.6f}},
  };
  for (bool direct : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (direct ? ", drawn directly where it can be" : ", drawn by SDL"));
      // The picture's memory as the art cache's: its pages may be given back.
      auto* own = static_cast<Uint32*>(SDL_malloc(art.size() * 4));
      std::copy(art.begin(), art.end(), own);
      s2d::Picture picture{own, kW, kH};
      bool madeTexture = false;
      auto frame = [&](bool asPicture) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 160, 120, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xff336699u);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
        std::vector<Uint32> px;
        {
          s2d::SoftwareBackend backend(sdl, s, {.scaledCopies = true, .directFills = true, .directCopies = direct});
          backend.leaveOutCovered(false);
          SDL_Texture* texture = nullptr;
          s2d::Quad q;
          if (asPicture) {
            q.picture = &picture;
          } else {
            texture = backend.makeTexture(kW, kH, true);
            void* pixels = nullptr;
            int pitch = 0;
            EXPECT_EQ(SDL_LockTexture(texture, nullptr, &pixels, &pitch), 0);
            for (int y = 0; y < kH; ++y)
              std::copy_n(&art[static_cast<size_t>(y * kW)], kW, static_cast<Uint32*>(pixels) + y * pitch / 4);
            SDL_UnlockTexture(texture);
            q.texture = texture;
          }
          q.source = {0, 0, kW, kH};
          q.at = {80, 60};
          q.width = c.width, q.height = c.height, q.angle = c.angle, q.color = c.colour;
          backend.beginFrame(160, 120);
          s2d::Painter painter(backend, SDL_Rect{0, 0, 160, 120});
          painter.draw(q);
          backend.endFrame();
          SDL_RenderFlush(sdl);
          px.assign(static_cast<const Uint32*>(s->pixels), static_cast<const Uint32*>(s->pixels) + 160 * 120);
          if (texture) SDL_DestroyTexture(texture);
          madeTexture = picture.texture != nullptr;
          if (picture.texture) {
            // From then on one copy of it: the texture's.
            int pitch = 0;
            EXPECT_EQ(picture.pixels, backend.memoryOf(picture.texture, &pitch));
            SDL_DestroyTexture(picture.texture);
          }
        }
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(s);
        return px;
      };
      const std::vector<Uint32> fromTexture = frame(false);
      const std::vector<Uint32> fromPicture = frame(true);
      EXPECT_EQ(fromPicture, fromTexture);
      // SDL draws it when the backend can't: unscaled pieces it draws itself.
      EXPECT_EQ(madeTexture, !direct || c.width != kW) << "a texture made of the picture";
      SDL_free(own);
    }
}

}  // namespace
