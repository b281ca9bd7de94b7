// The window front end on SDL's dummy video driver: events in, as the game
// sees them, and what happens when the app loses focus.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/frontend.h"
#include "app/types.h"
#include "engine/engine.h"
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// Drives a real engine and its window front end with hand-made SDL events and checks the engine
// state they leave. WindowTest builds both afresh for each test; its helpers only queue events
// with SDL, and nothing reaches the engine until pumpEvents is called. Input flags such as down,
// up and back last until endFrame, so tests call it between steps to see a new press apart from an
// old one. PauseRecorder, a system living in the engine, keeps the pause notices in the order they
// came.
struct PauseRecorder : eng::System {
  explicit PauseRecorder(eng::Engine&) {}
  void appPaused(bool paused) override { calls.push_back(paused); }
  std::vector<bool> calls;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's data; the
    // removal below clears what an earlier process with the same id left.
    data = fs::temp_directory_path() / ("dolphin-window-" + std::to_string(::getpid()));
    fs::remove_all(data);
    eng::EngineConfig config;
    config.dataDir = data;
    app::windowServices(config);
    engine = std::make_unique<eng::Engine>(config);
    app::registerAllTypes(engine->registry());
    engine->loadSceneFromJson(
        "W", nlohmann::json::parse(R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}]}]})"), "w.json");
    std::string error;
    fe = app::makeWindowFrontEnd(*engine, &error);
    ASSERT_TRUE(fe) << error;
    fe->pumpEvents(*engine);  // whatever the driver sent on opening
    engine->input().endFrame();
  }
  void TearDown() override {
    // The front end was made from the engine, so it goes first; the data folder goes last, once
    // the engine that was given it is gone.
    fe.reset();
    engine.reset();
    fs::remove_all(data);
  }
  // SDL_PushEvent gives 1 only for an event that was queued, not one filtered out. A failed ASSERT
  // leaves this helper alone; the calling test runs on.
  void push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x, e.button.y = y;
    push(e);
  }
  // SDL gives finger positions as fractions of the window, 0 to 1 with y downwards, unlike the
  // whole pixels of mouse events.
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    push(e);
  }
  void window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    push(e);
  }
  void key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    push(e);
  }
  eng::Input& in() { return engine->input(); }

  fs::path data;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<app::FrontEnd> fe;
};

TEST_F(WindowTest, MouseAndTouchArriveOnceInScreenPixelsWithYUp) {
  mouse(SDL_MOUSEBUTTONDOWN, 100, 40);
  ASSERT_TRUE(fe->pumpEvents(*engine));
  EXPECT_TRUE(in().down);
  EXPECT_EQ(in().pointer, (eng::Vec2{100, 600}));  // the window's top edge is the screen's y = 640
  mouse(SDL_MOUSEBUTTONUP, 100, 40);
  fe->pumpEvents(*engine);
  in().endFrame();

  // A touch, with the mouse copy SDL may make of it: the copy is dropped.
  finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f);
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID);
  fe->pumpEvents(*engine);
  EXPECT_TRUE(in().down);
  // 0.25 * 960 = 240 and (1 - 0.75) * 640 = 160. Had the mouse copy been taken, this would be (10,
  // 630).
  EXPECT_EQ(in().pointer, (eng::Vec2{240, 160}));
  in().endFrame();
  finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f);  // a second finger is not the pointer
  finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
  fe->pumpEvents(*engine);
  // endFrame cleared the first finger's press, so a true here could only come from the second
  // finger.
  EXPECT_FALSE(in().down);
  EXPECT_EQ(in().pointer, (eng::Vec2{480, 320}));
  finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
  mouse(SDL_MOUSEBUTTONUP, 10, 10, SDL_TOUCH_MOUSEID);
  fe->pumpEvents(*engine);
  EXPECT_TRUE(in().up);
  EXPECT_FALSE(in().held);
}

TEST_F(WindowTest, EscapeAndTheAndroidBackKeyAreTheBackKey) {
  for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    key(k);
    fe->pumpEvents(*engine);
    EXPECT_TRUE(in().back) << k;
    in().endFrame();
  }
  key(SDLK_SPACE);
  fe->pumpEvents(*engine);
  EXPECT_FALSE(in().back);
}

TEST_F(WindowTest, AwayFromTheAppGameTimeStandsStillAndPrefsAreSaved) {
  auto& recorder = engine->system<PauseRecorder>();
  // Not 1, so that a resume which merely put back the normal speed would be caught.
  engine->time().timeScale = 0.5f;  // the game's own setting
  window(SDL_WINDOWEVENT_FOCUS_LOST);
  fe->pumpEvents(*engine);
  EXPECT_TRUE(engine->appPaused());
  EXPECT_TRUE(fs::exists(data / "prefs.json"));
  double before = engine->time().time;
  // Real time passes before each step, and the clock must still match to the last bit.
  for (int i = 0; i < 3; ++i) {
    SDL_Delay(5);
    engine->step(fe->frameSeconds());
  }
  EXPECT_EQ(engine->time().time, before);

  window(SDL_WINDOWEVENT_FOCUS_GAINED);
  fe->pumpEvents(*engine);
  EXPECT_FALSE(engine->appPaused());
  EXPECT_EQ(engine->time().timeScale, 0.5f);
  SDL_Delay(5);
  EXPECT_GT(fe->frameSeconds(), 0);
  EXPECT_EQ(recorder.calls, (std::vector<bool>{true, false}));
}

TEST_F(WindowTest, PresentsFramesAndWritesScreenshotsAtTheLogicalSize) {
  fe->present(*engine);
  fe->present(*engine);
  std::string error;
  fs::path shot = data / "shot.png";
  ASSERT_TRUE(fe->screenshot(*engine, shot.string(), &error)) << error;
  std::ifstream in(shot, std::ios::binary);
  // A PNG opens with an 8-byte signature, then the header chunk's length and type, 4 bytes each:
  // width is at 16, height at 20, high byte first. 960 is stored as 00 00 03 c0.
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
  EXPECT_EQ(be32(16), 960);
  EXPECT_EQ(be32(20), 640);
}

}  // namespace

namespace {

TEST_F(WindowTest, F11TwiceGivesTheWindowBackExactlyAsItWas) {
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  // A change of window mode can bring further events after it, so sizes are read only after some
  // 200 ms of pumping and drawing.
  auto settle = [&] {
    for (int i = 0; i < 20; ++i) {
      fe->pumpEvents(*engine);
      fe->present(*engine);
      SDL_Delay(10);
    }
  };
  settle();
  int w0 = 0, h0 = 0, x0 = 0, y0 = 0;
  SDL_GetWindowSize(window, &w0, &h0);
  SDL_GetWindowPosition(window, &x0, &y0);
  key(SDLK_F11);
  settle();
  // This SDL flag is made of two bits: the test here passes if either is set, the one after the
  // second F11 only if both are clear.
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  key(SDLK_F11);
  settle();
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  int w = 0, h = 0, x = 0, y = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetRendererOutputSize(SDL_GetRenderer(window), &ow, &oh);
  EXPECT_EQ(w, w0);
  EXPECT_EQ(h, h0);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(y, y0);
  // What is drawn fills the window again, neither zoomed nor cut.
  EXPECT_EQ(ow, w0);
  EXPECT_EQ(oh, h0);
}

}  // namespace
