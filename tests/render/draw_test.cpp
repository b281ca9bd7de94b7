// What the renderer puts on the screen, read back from the off-screen frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/frontend.h"
#include "engine/assets.h"
#include "engine/ui/ui.h"
#include "sprite2d/render/renderer.h"
#include "sprite2d/render/software/software_backend.h"
#include "sprite2d/sprite.h"
#include "tests/render/render_fixture.h"
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using render_test::RenderTest;
using render_test::withCamera;

constexpr uint32_t kBlack = 0x000000;

TEST_F(RenderTest, DrawingOrderFollowsDepthThenSortingOrderThenCreation) {
  load(withCamera(R"({"name": "A", "components": [{"type": "Sprite", "collection": "props", "frame": "ball_red"}]},
                     {"name": "B", "components": [{"type": "Sprite", "collection": "props", "frame": "ball_blue"}]})"));
  auto* a = obj("A").get<s2d::Sprite>();
  auto* b = obj("B").get<s2d::Sprite>();
  b->setEnabled(false);
  draw();
  uint32_t red = rgb(480, 320);
  b->setEnabled(true);
  a->setEnabled(false);
  draw();
  uint32_t blue = rgb(480, 320);
  a->setEnabled(true);
  ASSERT_NE(red, blue);
  ASSERT_NE(red, kBlack);

  struct Case {
    float za;
    int orderA;
    float zb;
    int orderB;
    bool aOnTop;
  };
  for (Case c : {Case{1, 0, 0, 0, false},     // B is nearer
                 Case{0, 0, 1, 0, true},      // A is nearer
                 Case{0, 5, 0, 0, true},      // same depth: higher order on top
                 Case{0, 0, 0, 0, false},     // same depth and order: made later on top
                 Case{-1, 0, 0, 9, true}}) {  // depth wins over order
    obj("A").setPosition({0, 0, c.za});
    obj("B").setPosition({0, 0, c.zb});
    a->sortingOrder = c.orderA;
    b->sortingOrder = c.orderB;
    draw();
    EXPECT_EQ(rgb(480, 320), c.aOnTop ? red : blue)
        << "z " << c.za << "/" << c.zb << " order " << c.orderA << "/" << c.orderB;
  }
}

TEST_F(RenderTest, SpritesLandWhereTheCameraSeesThemTurnedAboutTheirPivot) {
  // A bumper post: 0.8 wide and 1.1 tall, centred pivot.
  load(withCamera(
      R"({"name": "Post", "position": [1, 0.5, 0], "components": [{"type": "Sprite", "collection": "props", "frame": "bumper_stop"}]})"));
  draw();
  // 100 px per unit: world (1, 0.5) is screen (580, 370).
  EXPECT_NE(rgb(580, 370 + 48), kBlack);
  EXPECT_EQ(rgb(580 + 48, 370), kBlack);
  EXPECT_EQ(draw().renderer().lastCounts().turned, 0);

  obj("Post").setLocalEulerAngles({0, 0, 90});
  draw();
  EXPECT_EQ(rgb(580, 370 + 48), kBlack);  // now lying across
  EXPECT_NE(rgb(580 + 48, 370), kBlack);
  EXPECT_EQ(draw().renderer().lastCounts().turned, 1);
}

TEST_F(RenderTest, TextureOffsetScrollsTheFrameAcrossItself) {
  load(withCamera(
      R"({"name": "Water", "components": [{"type": "Sprite", "collection": "pool", "frame": "water_back", "material": "bg"}]})"));
  draw();
  // The 9.6-unit water covers the screen's width; half a width of offset swaps its halves.
  std::vector<uint32_t> row;
  for (int x = 0; x < 960; ++x) row.push_back(rgb(x, 300));
  ASSERT_NE(std::vector<uint32_t>(row.begin(), row.begin() + 480), std::vector<uint32_t>(row.begin() + 480, row.end()));
  obj("Water").get<s2d::Sprite>()->setTextureOffset({0.5f, 0});
  draw();
  int same = 0;
  for (int x = 0; x < 960; ++x) same += rgb(x, 300) == row[static_cast<size_t>((x + 480) % 960)];
  EXPECT_GE(same, 955);  // a pixel or two may round differently at the seam
}

TEST_F(RenderTest, ArtWaitingOffScreenIsDecodedWhenItComesIntoView) {
  // A ball far to the right of the camera's view, one in it.
  load(withCamera(R"({"name": "Away", "position": [40, 0, 0], "components": [{"type": "Sprite", "collection": "props", "frame": "ball_blue"}]},
                     {"name": "Here", "position": [0, 0, 0], "components": [{"type": "Sprite", "collection": "props", "frame": "ball_red"}]})"));
  s2d::Offscreen& frame = draw();
  EXPECT_EQ(frame.renderer().framesLoaded(), 1u);
  uint32_t before = rgb(480 + 100, 320);
  obj("Away").setPosition({1, 0, 0});
  draw();
  EXPECT_EQ(frame.renderer().framesLoaded(), 2u);
  EXPECT_NE(rgb(480 + 100, 320), before);  // and drawn in the frame it arrived
}

TEST_F(RenderTest, MissingArtIsNamedOnceAndNothingIsDrawn) {
  load(withCamera(
      R"({"name": "Lost", "position": [-2, 0, 0], "components": [{"type": "Sprite", "collection": "nowhere", "frame": "x"}]},
                     {"name": "Odd", "position": [2, 0, 0], "components": [{"type": "Sprite", "collection": "props", "frame": "no_such_frame"}]})"));
  for (int i = 0; i < 3; ++i) draw();
  size_t lost = 0, odd = 0;
  for (const std::string& l : e().log().recent()) {
    lost += l.find("nowhere") != std::string::npos;
    odd += l.find("no_such_frame") != std::string::npos;
  }
  EXPECT_EQ(lost, 1u);
  EXPECT_EQ(odd, 1u);
  EXPECT_EQ(rgb(280, 320), kBlack);
  EXPECT_EQ(rgb(680, 320), kBlack);
}

TEST_F(RenderTest, TextMeshDrawsInItsColour) {
  load(withCamera(
      R"({"name": "Timer", "components": [{"type": "TextMesh", "text": "00:42", "size": 0.6, "color": [1, 0.8, 0, 1]}]})"));
  draw();
  int yellow = 0;
  for (int x = 400; x < 560; ++x)
    for (int y = 290; y < 350; ++y) yellow += rgb(x, y) == 0xffcc00;
  EXPECT_GT(yellow, 200);
  EXPECT_EQ(rgb(300, 320), kBlack);
}

TEST(Renderer, ALargeOutputIsLetterboxedAndDrawnWithTheLargeArt) {
  eng::Engine engine;
  app::registerAllTypes(engine.registry());
  engine.loadSceneFromJson("Test", nlohmann::json::parse(withCamera("")), "test.json");
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1000, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
  {
    s2d::Renderer r(sdl);
    r.setOutputSize(1920, 1000);
    engine.find("Cam")->get<eng::Camera>()->background = {0, 0, 1, 1};
    r.draw(engine);
    SDL_RenderFlush(sdl);
    EXPECT_EQ(r.atlasScale(), 2);
    auto at = [&](int x, int y) { return static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x] & 0xffffff; };
    // 1000 / 640 = 1.5625 times the screen: 1500 wide, centred, bars of 210 each side.
    EXPECT_EQ(at(200, 500), kBlack);
    EXPECT_EQ(at(215, 500), 0x0000ffu);
    EXPECT_EQ(at(1700, 500), 0x0000ffu);
    EXPECT_EQ(at(1715, 500), kBlack);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(s);
}

// Scaled to a window, the backdrop tiles of a level still meet: the camera's
// magenta background never shows through sky, water or sand as it pans.
TEST(Renderer, BackdropTilesMeetAtEveryCameraPositionInAScaledWindow) {
  eng::EngineConfig config;
  config.sceneDirs = eng::sceneDirs();
  eng::Engine engine(config);
  app::registerAllTypes(engine.registry());
  engine.loadSceneNow("Level_2");
  engine.step(1.0 / 60);
  const int w = 1100, h = 669;  // 1.045 times the screen: a tile is 1003.5 pixels wide
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
  {
    s2d::Renderer r(sdl);
    r.setOutputSize(w, h);
    eng::GameObject& cam = *engine.find("StageCamera");
    cam.get<eng::Camera>()->background = {1, 0, 1, 1};
    auto at = [&](int x, int y) { return static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x] & 0xffffff; };
    for (float x = 0; x <= 9.57f; x += 0.173f) {
      cam.setPosition({x, cam.position().y, cam.position().z});
      r.draw(engine);
      SDL_RenderFlush(sdl);
      for (int y : {40, 200, 420, 590})  // sky, sky, water, sand
        for (int px = 2; px < w - 2; ++px)
          ASSERT_NE(at(px, y), 0xff00ffu) << "camera x " << x << ", pixel " << px << "," << y;
    }
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(s);
}

// The same on the game's own screens, at the window sizes that scale the art,
// letterbox it or take the 2x atlases: leaving out what is covered changes no pixel.
TEST(Renderer, LeavingOutWhatIsCoveredChangesNoPixelOfTheGamesScreens) {
  eng::EngineConfig config;
  config.sceneDirs = eng::sceneDirs();
  eng::Engine engine(config);
  engine.log().setSink({});
  app::registerAllTypes(engine.registry());
  for (const char* scene : {"Main_Menu", "Selection", "Level_8"}) {
    engine.loadSceneNow(scene);
    for (int i = 0; i < 40; ++i) engine.step(1.0 / 60);
    for (auto [w, h] : {std::pair{960, 640}, {1100, 669}, {1280, 800}, {1920, 1280}}) {
      SCOPED_TRACE(std::string(scene) + " at " + std::to_string(w) + "x" + std::to_string(h));
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
      {
        s2d::Renderer r(sdl, s);
        r.setOutputSize(w, h);
        auto frame = [&](bool leaveOut) {
          r.leaveOutCovered(leaveOut);
          for (int i = 0; i < 4; ++i) r.draw(engine);  // scaled copies settle after two
          SDL_RenderFlush(sdl);
          std::vector<uint32_t> px;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px.push_back(static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x] & 0xffffff);
          return px;
        };
        const std::vector<uint32_t> all = frame(false), some = frame(true);
        size_t differ = 0;
        for (size_t i = 0; i < all.size(); ++i) differ += all[i] != some[i];
        EXPECT_EQ(differ, 0u);
        if (std::string(scene) == "Main_Menu") {
          EXPECT_GT(r.lastCounts().hidden, 0) << "the consent card hides what lies under it";
        }
      }
      SDL_DestroyRenderer(sdl);
      SDL_FreeSurface(s);
    }
  }
}

// Pieces drawn straight into the surface against SDL drawing them all, on
// the game's screens at sizes that scale, letterbox and take the 2x art:
// straight copies are SDL's bytes; turned ones may differ from SDL's turn
// along their edges only (tests/render/direct_copy_test.cpp).
TEST(Renderer, DrawingStraightIntoTheSurfaceKeepsToSdlsPixelsOnTheGamesScreens) {
  eng::EngineConfig config;
  config.sceneDirs = eng::sceneDirs();
  eng::Engine engine(config);
  engine.log().setSink({});
  app::registerAllTypes(engine.registry());
  for (const char* scene : {"Main_Menu", "Selection", "Level_8", "Gallery"}) {
    engine.loadSceneNow(scene);
    for (int i = 0; i < 40; ++i) engine.step(1.0 / 60);
    for (auto [w, h] : {std::pair{960, 640}, {1100, 669}, {1920, 1280}}) {
      SCOPED_TRACE(std::string(scene) + " at " + std::to_string(w) + "x" + std::to_string(h));
      auto frame = [&, w = w, h = h](bool direct) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
        std::vector<uint32_t> px;
        {
          s2d::Renderer r(std::make_unique<s2d::SoftwareBackend>(
              sdl, s, s2d::SoftwareBackend::Paths{.scaledCopies = true, .directFills = true, .directCopies = direct}));
          r.setOutputSize(w, h);
          for (int i = 0; i < 4; ++i) r.draw(engine);  // scaled copies settle after two
          SDL_RenderFlush(sdl);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px.push_back(static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x]);
        }
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(s);
        return px;
      };
      const std::vector<uint32_t> bySdl = frame(false), direct = frame(true);
      size_t differ = 0;
      for (size_t i = 0; i < bySdl.size(); ++i) differ += bySdl[i] != direct[i];
      EXPECT_LE(differ, bySdl.size() / 10000) << "pixels unlike SDL's";
    }
  }
}

std::string screenshotOf(uint64_t seed, const fs::path& file) {
  eng::EngineConfig config;
  config.seed = seed;
  config.sceneDirs = eng::sceneDirs();
  eng::Engine engine(config);
  app::registerAllTypes(engine.registry());
  engine.loadSceneNow("Gallery");
  auto fe = app::makeHeadlessFrontEnd();
  for (int i = 0; i < 30; ++i) {
    if (i == 5) engine.input().press({300, 200});
    if (i == 6) engine.input().move({320, 210});
    if (i == 8) engine.input().release({320, 210});
    fe->pumpEvents(engine);
    engine.step(fe->frameSeconds());
    fe->present(engine);
  }
  std::string error;
  EXPECT_TRUE(fe->screenshot(engine, file.string(), &error)) << error;
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(Screenshot, SameSceneSeedAndInputGiveTheSameBytes) {
  fs::path dir = fs::temp_directory_path() / ("dolphin-shots-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string first = screenshotOf(7, dir / "a.png"), second = screenshotOf(7, dir / "b.png");
  EXPECT_GT(first.size(), 10000u);
  EXPECT_EQ(first.substr(1, 3), "PNG");
  EXPECT_TRUE(first == second);
  // The particles follow the seed, so the picture does too.
  EXPECT_FALSE(first == screenshotOf(8, dir / "c.png"));
  fs::remove_all(dir);
}

// Without a GPU, what a later opaque drawing covers (the sky, a panel's card)
// is left out or cut around it. Each case is drawn both ways: the frames must
// match pixel for pixel, and the covered pieces must really be left out.
TEST_F(RenderTest, WhatAnOpaqueDrawingCoversIsLeftOutWithoutChangingAPixel) {
  load(withCamera(R"(
    {"name": "Sky", "components": [{"type": "Sprite", "collection": "pool", "frame": "sky"}]},
    {"name": "Ball", "position": [-4, 1.2, 1], "components": [{"type": "Sprite", "collection": "props", "frame": "ball_red"}]},
    {"name": "UI", "components": [{"type": "Canvas"}], "children": [
      {"name": "Shade", "components": [{"type": "RectTransform", "size": [960, 640]},
                                       {"type": "Image", "color": [0, 0, 0, 0.5]}]},
      {"name": "Dot", "position": [20, 10], "components": [{"type": "RectTransform", "size": [60, 60]},
                                       {"type": "Image", "collection": "props", "frame": "ball_blue"}]},
      {"name": "Card", "components": [{"type": "RectTransform", "size": [640, 440]},
                                       {"type": "Image", "collection": "ui", "frame": "panel"}]}]})"));
  auto frameOf = [&](bool leaveOut) {
    draw().renderer().leaveOutCovered(leaveOut);
    s2d::Offscreen& f = draw();
    std::vector<uint32_t> px;
    for (int y = 0; y < 640; ++y)
      for (int x = 0; x < 960; ++x) px.push_back(f.pixelAt(x, y) & 0xffffff);
    return std::make_pair(px, f.renderer().lastCounts().hidden);
  };
  auto* card = obj("Card").get<eng::ui::Image>();
  struct Case {
    const char* label;
    std::function<void()> set;
    int hidden;  // left out wholly: the ball (beside the card) under the sky, the dot under the card
  };
  const Case cases[] = {
      {"as laid out", [] {}, 2},
      {"ball in front of the sky", [&] { obj("Ball").setPosition({-4, 1.2f, -1}); }, 1},
      {"card see-through", [&] { card->color.a = 0.6f; }, 1},
      {"sky turned", [&] { obj("Sky").setLocalEulerAngles({0, 0, 5}); }, 1},
      {"card scaled down", [&] { obj("Card").setLocalScale({0.9f, 0.9f, 1}); }, 2},
      {"card half off the screen", [&] { obj("Card").setPosition({400, 0, 0}); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    obj("Ball").setPosition({-4, 1.2f, 1});
    obj("Sky").setLocalEulerAngles({0, 0, 0});
    obj("Card").setPosition({0, 0, 0});
    obj("Card").setLocalScale({1, 1, 1});
    card->color.a = 1;
    c.set();
    auto [all, none] = frameOf(false);
    auto [some, hidden] = frameOf(true);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(hidden, c.hidden);
    size_t differ = 0;
    for (size_t i = 0; i < all.size(); ++i) differ += all[i] != some[i];
    EXPECT_EQ(differ, 0u);
  }
}

}  // namespace
