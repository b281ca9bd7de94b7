// Front ends until drawing lands: headless advances the clock only; the window
// opens and clears to the pool's colour.
#include <SDL.h>

#include <cstdlib>

#include "app/frontend.h"
#include "engine/engine.h"

namespace app {

namespace {

// Keeps no state and ignores the engine it is given, so sixty frames advance the clock by one
// second however long they took to compute.
class HeadlessFrontEnd : public FrontEnd {
 public:
  bool pumpEvents(eng::Engine&) override { return true; }
  double frameSeconds() override { return 1.0 / 60.0; }
  void present(eng::Engine&) override {}
  bool screenshot(eng::Engine&, const std::string&, std::string* error) override {
    *error = "screenshots are not available yet: this build has no drawing";
    return false;
  }
};

// Owns the window and renderer passed in, and also the video subsystem that makeWindowFrontEnd
// started: the destructor closes all three.
class WindowFrontEnd : public FrontEnd {
 public:
  // The clock starts here, so the first frameSeconds covers whatever ran between construction and
  // the first frame.
  WindowFrontEnd(SDL_Window* w, SDL_Renderer* r) : window_(w), renderer_(r), last_(SDL_GetPerformanceCounter()) {}
  ~WindowFrontEnd() override {
    // The renderer belongs to the window, so it goes first; the video subsystem both rely on goes
    // last.
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool pumpEvents(eng::Engine& engine) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) return false;
      // The flag is only raised here, never lowered.
      if (e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) engine.input().back = true;
    }
    return true;
  }
  double frameSeconds() override {
    Uint64 now = SDL_GetPerformanceCounter();
    // Both counts become doubles before dividing, since an integer division would give 0 for a
    // frame under a second: 160,000 ticks at 10,000,000 per second is 0.016.
    double dt = static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
    last_ = now;
    return dt;
  }
  void present(eng::Engine&) override {
    SDL_SetRenderDrawColor(renderer_, 60, 170, 230, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  }
  bool screenshot(eng::Engine&, const std::string&, std::string* error) override {
    *error = "screenshots are not available yet: this build has no drawing";
    return false;
  }

 private:
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  Uint64 last_;
};

}  // namespace

std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(eng::Engine&) { return std::make_unique<HeadlessFrontEnd>(); }

std::unique_ptr<FrontEnd> makeWindowFrontEnd(eng::Engine&, std::string* error) {
  // Without a display SDL would fall back to an invisible driver; say so instead.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // An empty SDL_VIDEODRIVER counts as unset; a named driver skips the display check.
  if (!(driver && *driver) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    *error = "no display to open a window on (set DISPLAY, or run with --headless)";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("can't open a window (no display?): ") + SDL_GetError();
    return nullptr;
  }
  SDL_Window* w = SDL_CreateWindow("Dolphin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640, SDL_WINDOW_RESIZABLE);
  // With no window the renderer stays null, so one test below covers both failures.
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!w || !r) {
    *error = std::string("can't open a window: ") + SDL_GetError();
    // SDL_GetError was read above, before these calls could replace its text.
    if (w) SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::make_unique<WindowFrontEnd>(w, r);
}

}  // namespace app
