// The window front end: SDL2 events become the engine's input, frames are
// drawn through the GPU where there is a real one and through SDL's software
// renderer straight into the window otherwise, and the frame rate is held to
// the game's target.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/frontend.h"
#include "app/window_icon.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/net/http.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include "engine/platform/web/web_platform.h"
#else
#include "engine/platform/sdl/sdl_platform.h"
#endif
#include "sprite2d/render/offscreen.h"
#include "sprite2d/render/renderer.h"

namespace app {

namespace {

bool fixedFrameTime = false;  // see setFixedFrameTime

// The OS may stop the process right after these arrive (Android), so the
// preference store is flushed inside the event watch, not a frame later.
int flushOnLeaving(void* userdata, SDL_Event* e) {
  if (e->type == SDL_APP_WILLENTERBACKGROUND || e->type == SDL_APP_TERMINATING)
    static_cast<eng::Engine*>(userdata)->prefs().flush();
  return 0;
}

// The keys that stand in for a level's on-screen arrows and jump, and for play.
eng::Key* gameKey(eng::Input& in, SDL_Keycode key) {
  switch (key) {
    case SDLK_LEFT: return &in.left;
    case SDLK_RIGHT: return &in.right;
    case SDLK_SPACE: return &in.space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return &in.enter;
    default: return nullptr;
  }
}

void setWindowIcon(SDL_Window* window, eng::Log& log);

class WindowFrontEnd : public FrontEnd {
 public:
  WindowFrontEnd(eng::Engine& engine, SDL_Window* w, SDL_Renderer* r)
      : engine_(engine), window_(w), sdl_(r), renderer_(std::make_unique<s2d::Renderer>(r)) {
    last_ = SDL_GetPerformanceCounter();
    SDL_AddEventWatch(flushOnLeaving, &engine_);
  }
  ~WindowFrontEnd() override {
    SDL_DelEventWatch(flushOnLeaving, &engine_);
    shot_.reset();
    renderer_.reset();
    SDL_DestroyRenderer(sdl_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool pumpEvents(eng::Engine& engine) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_KEYDOWN:
          if (e.key.repeat) break;
          if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) engine.input().back = true;
          if (e.key.keysym.sym == SDLK_F11) toggleFullscreen();
          if (eng::Key* k = gameKey(engine.input(), e.key.keysym.sym)) k->press();
          break;
        case SDL_KEYUP:
          if (eng::Key* k = gameKey(engine.input(), e.key.keysym.sym)) k->release();
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          // Touches come as finger events; their mouse copies are dropped.
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          if (e.type == SDL_MOUSEBUTTONDOWN)
            engine.input().press(toScreen(e.button.x, e.button.y));
          else
            engine.input().release(toScreen(e.button.x, e.button.y));
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID) engine.input().move(toScreen(e.motion.x, e.motion.y));
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
          finger(engine, e.tfinger, e.type);
          break;
        case SDL_WINDOWEVENT:
          windowEvent(e.window.event);
          break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
          background_ = true;
          break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
          background_ = false;
          break;
        default:
          break;
      }
    }
    updatePaused(engine);
#ifdef __EMSCRIPTEN__
    fitCanvas();
#endif
    if (engine.input().cursorVisible != cursorShown_) {
      cursorShown_ = engine.input().cursorVisible;
      SDL_ShowCursor(cursorShown_ ? SDL_ENABLE : SDL_DISABLE);
    }
    return true;
  }

  double frameSeconds() override {
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
    last_ = now;
    // Game time stands still while the app is away; the game's own time scale is left alone.
    if (paused_) return 0;
    if (fixedFrameTime) return 1.0 / 60.0;
    // A frame held to the display's beat counts as exactly one frame, so motion is even.
    double period = 1.0 / targetRate();
    if (std::fabs(dt - period) < 0.002) dt = period;
    return dt;
  }

  void present(eng::Engine& engine) override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    renderer_->setOutputSize(w, h);
    renderer_->draw(engine);
    renderer_->present();
    // Once: how long a start takes is measured up to here (bench/cold_start.cpp).
    if (!shown_) {
      engine.log().line("First frame shown");
      // The title bar's icon waits until the first frame is up: reading and
      // handing it to SDL took 0.06 to 0.13 ms of the main thread before it.
      setWindowIcon(window_, engine.log());
    }
    shown_ = true;
    holdFrameRate();
  }

  bool screenshot(eng::Engine& engine, const std::string& file, std::string* error) override {
    // The same drawing code into a 960 x 640 frame, whatever the window's size.
    if (!shot_ && !(shot_ = s2d::Offscreen::create(error))) return false;
    shot_->draw(engine);
    return shot_->save(file, error);
  }

 private:
  double targetRate() const {
    int rate = engine_.time().targetFrameRate;
    return rate > 0 ? rate : 60;
  }

  eng::Vec2 toScreen(float x, float y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return s2d::Letterbox::fit(w, h).toScreen(x, y);
  }
  eng::Vec2 toScreen(int x, int y) const { return toScreen(static_cast<float>(x), static_cast<float>(y)); }

  void finger(eng::Engine& engine, const SDL_TouchFingerEvent& f, Uint32 type) {
    if (f.touchId == SDL_MOUSE_TOUCHID) return;  // a mouse posing as a touch
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    eng::Vec2 at = toScreen(f.x * static_cast<float>(w), f.y * static_cast<float>(h));
    // The first finger down is the pointer until it lifts; others are ignored.
    if (type == SDL_FINGERDOWN && !fingerDown_) {
      fingerDown_ = true;
      finger_ = f.fingerId;
      engine.input().press(at);
    } else if (fingerDown_ && f.fingerId == finger_) {
      if (type == SDL_FINGERMOTION) engine.input().move(at);
      if (type == SDL_FINGERUP) {
        fingerDown_ = false;
        engine.input().release(at);
      }
    }
  }

  void windowEvent(Uint8 event) {
    switch (event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        focused_ = false;
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        focused_ = true;
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        minimized_ = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SHOWN:
        minimized_ = false;
        break;
      default:
        break;
    }
  }

  void updatePaused(eng::Engine& engine) {
    bool away = !focused_ || minimized_ || background_;
    if (away == paused_) return;
    paused_ = away;
    if (away) engine.prefs().flush();
    engine.setAppPaused(away);
  }

#ifdef __EMSCRIPTEN__
  // The canvas's pixels follow its CSS size times devicePixelRatio, so a 2x
  // screen draws the 2x art sharp. The SDL window is kept at that pixel size
  // (not SDL's high-DPI flag: its window surface stays at the CSS size and
  // fills only a quarter of a 2x canvas). Mouse and finger positions then
  // come in the same pixels as the drawing, so the letterbox maps both.
  // Past twice the logical screen there is no finer art to show: a 3x
  // phone's canvas stops there and the browser scales it the rest of the
  // way (drawn at 3x, Level_8's frame cost 60 ms against 8 ms at 2x).
  void fitCanvas() {
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return;
    const double ratio = emscripten_get_device_pixel_ratio();
    const double fits = std::min(cssW / eng::kScreenWidth, cssH / eng::kScreenHeight);  // CSS pixels per logical one
    const double used = fits > 0 ? std::max(1.0, std::min(ratio, kLargestArt / fits)) : ratio;
    const int w = std::max(1, static_cast<int>(std::lround(cssW * used)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * used)));
    int now = 0, nowH = 0;
    SDL_GetWindowSize(window_, &now, &nowH);
    if (now == w && nowH == h && ratio == ratio_) return;
    SDL_SetWindowSize(window_, w, h);
    if (ratio != ratio_) {
      std::ostringstream line;
      line << "Canvas: " << w << " x " << h << " pixels, devicePixelRatio " << ratio;
      engine_.log().line(line.str());
    }
    ratio_ = ratio;
  }
  static constexpr double kLargestArt = 2;  // the 2x atlases and texts

  // F11 as on the desktop, through the browser's fullscreen API. The request
  // is made a frame after the key: the browser still counts that as the key's
  // user gesture. The canvas then refits itself to the new page size.
  void toggleFullscreen() {
    EM_ASM({
      var say = function(what) { return function(e) { Module.print(what + (e && e.message ? e.message : e)); }; };
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(say("Can't leave full screen: "));
      } else if (!Module.canvas.requestFullscreen) {
        Module.print("Can't switch full screen: this browser has no fullscreen API");
      } else {
        Module.canvas.requestFullscreen({navigationUI: "hide"}).catch(say("Can't switch full screen: "));
      }
    });
  }
#else
  void toggleFullscreen() {
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!full) {
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    }
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      engine_.log().line(std::string("Can't switch full screen: ") + SDL_GetError());
      return;
    }
    // Without a window manager nobody gives the window its old size back:
    // it would stay as large as the display, the game drawn zoomed and cut.
    if (full && windowed_.w > 0) {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
  }
#endif

  // Vsync paces most displays; this holds faster ones (and no vsync) to the
  // target rate. It sleeps to the deadline rather than spinning: the kernel
  // wakes it well inside a millisecond, and a spin would keep a core busy.
  void holdFrameRate() {
#ifdef __EMSCRIPTEN__
    return;  // the browser paces the frames (requestAnimationFrame)
#endif
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / targetRate()));
    Clock::time_point now = Clock::now();
    if (next_ == Clock::time_point{} || now > next_ + period) {
      next_ = now + period;  // fell behind (or first frame): count from now
    } else {
      std::this_thread::sleep_until(next_);
      next_ += period;
    }
    // Away from the screen: no need to spin at full rate.
    if (minimized_ || background_) SDL_Delay(50);
  }

  eng::Engine& engine_;
  SDL_Window* window_;
  SDL_Renderer* sdl_;
  std::unique_ptr<s2d::Renderer> renderer_;
  std::unique_ptr<s2d::Offscreen> shot_;
  Uint64 last_ = 0;
  std::chrono::steady_clock::time_point next_{};
  bool focused_ = true, minimized_ = false, background_ = false, paused_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
  bool cursorShown_ = true;
  bool shown_ = false;
#ifdef __EMSCRIPTEN__
  double ratio_ = 0;  // the devicePixelRatio the canvas was last fitted to
#else
  SDL_Rect windowed_{0, 0, 0, 0};  // the window before it went full screen
#endif
};

}  // namespace

namespace {

// What GL_RENDERER names for Mesa's and others' rasterisers on the CPU.
bool softwareRasteriser(std::string_view name) {
  for (std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
    if (name.find(cpu) != std::string_view::npos) return true;
  return false;
}

// A desktop Linux GPU shows as a DRM render node (or NVIDIA's device); with
// neither there is nothing to accelerate, and probing OpenGL would only start
// a software rasteriser.
bool noGpuDevice() {
#if defined(__linux__) && !defined(__ANDROID__)
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidia0", ec)) return false;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
  return true;
#else
  return false;
#endif
}

// The accelerated renderer's own name for what it draws on: GL_RENDERER for
// the OpenGL ones (SDL's renderer name says only "opengl").
std::string acceleratedOn(SDL_Renderer* r) {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  std::string name = info.name ? info.name : "?";
  if (name.rfind("opengl", 0) == 0) {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* gl = getString ? getString(kGlRenderer) : nullptr;
    if (gl) return name + " on " + reinterpret_cast<const char*>(gl);
  }
  return name;
}

// The title bar's and task switcher's icon; without it the window still opens.
void setWindowIcon(SDL_Window* window, eng::Log& log) {
  std::string error;
  std::optional<WindowIcon> icon = readWindowIcon(eng::cookedDir() / "window_icon.bin", &error);
  SDL_Surface* surface = icon ? SDL_CreateRGBSurfaceWithFormatFrom(icon->argb.data(), icon->size, icon->size, 32,
                                                                   icon->size * 4, SDL_PIXELFORMAT_ARGB8888)
                              : nullptr;
  if (!surface) {
    log.line("Window: no icon (" + (icon ? std::string(SDL_GetError()) : error) + ")");
    return;
  }
  SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
  SDL_FreeSurface(surface);
}

struct Opened {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::string why;  // the log line's reason
};

SDL_Window* openWindow() {
  // Hidden until the renderer is settled, so a discarded probe never flashes.
  return SDL_CreateWindow("Dolphin Splash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640,
                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
}

// SDL's software renderer into the window's own surface. Without the hint it
// would present that surface through OpenGL, rasteriser threads and all.
Opened openSoftware(std::string why) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Opened o{openWindow(), nullptr, std::move(why)};
  if (o.window) o.renderer = SDL_CreateRenderer(o.window, -1, SDL_RENDERER_SOFTWARE);
  return o;
}

Opened openRenderer(RendererChoice choice) {
  if (choice == RendererChoice::Software) return openSoftware("asked for");
#ifdef __EMSCRIPTEN__
  // Drawn by our software renderer and put into the canvas, as on a desktop without a GPU.
  if (choice == RendererChoice::Auto) return openSoftware("browser canvas");
#endif
  if (choice == RendererChoice::Auto && noGpuDevice()) return openSoftware("no GPU device");
  Opened o{openWindow(), nullptr, {}};
  if (!o.window) return o;
  o.renderer = SDL_CreateRenderer(o.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!o.renderer) {
    SDL_DestroyWindow(o.window);
    return openSoftware(std::string("no accelerated renderer: ") + SDL_GetError());
  }
  std::string on = acceleratedOn(o.renderer);
  if (choice == RendererChoice::Auto && softwareRasteriser(on)) {
    SDL_DestroyRenderer(o.renderer);
    SDL_DestroyWindow(o.window);
    return openSoftware("OpenGL is a software rasteriser: " + on);
  }
  o.why = on;
  return o;
}

}  // namespace

void setFixedFrameTime(bool on) { fixedFrameTime = on; }

void windowServices(eng::EngineConfig& config) {
#ifdef __EMSCRIPTEN__
  config.platform = [](eng::Log& log) { return std::make_unique<eng::WebPlatform>(log); };
#else
  config.platform = [](eng::Log& log) { return std::make_unique<eng::SdlPlatform>(log); };
#endif
  config.http = makeHttpClient;
}

std::unique_ptr<FrontEnd> makeWindowFrontEnd(eng::Engine& engine, std::string* error, RendererChoice choice,
                                             const std::function<void()>& videoUp) {
  // Without a display SDL would fall back to an invisible driver; say so instead.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  bool browser = false;
#ifdef __EMSCRIPTEN__
  browser = true;  // the page's canvas is the display
#endif
  if (!browser && !(driver && *driver) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    *error = "no display to open a window on (set DISPLAY, or run with --headless)";
    return nullptr;
  }
  // Touch arrives once, as fingers: no mouse copies of touches, no touch copies of the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The window's class (X11) and app id (Wayland) name the desktop entry, so
  // a dock or task switcher shows the entry's name and icon for it.
  // SDL reads these from the environment only; one set by the user wins.
  setenv("SDL_VIDEO_X11_WMCLASS", DOLPHIN_APP_ID, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", DOLPHIN_APP_ID, 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("can't open a window (no display?): ") + SDL_GetError();
    return nullptr;
  }
  if (videoUp) videoUp();
  Opened o = openRenderer(choice);
  if (!o.window || !o.renderer) {
    *error = std::string("can't open a window: ") + SDL_GetError();
    if (o.window) SDL_DestroyWindow(o.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
#ifndef __EMSCRIPTEN__
  // A page's size is the browser's: a minimum would only make the canvas
  // larger than its place on the page.
  SDL_SetWindowMinimumSize(o.window, 480, 320);
#endif
  SDL_ShowWindow(o.window);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(o.renderer, &info);
  bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  engine.log().line(std::string("Renderer: ") + (software ? "software" : "gpu") + " (" + o.why + ")");
  return std::make_unique<WindowFrontEnd>(engine, o.window, o.renderer);
}

}  // namespace app
