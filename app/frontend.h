#pragma once
// Front ends: the window (SDL2: events in, frames out) and headless (a fixed
// 1/60 s clock, drawing only when a screenshot asks for it).
#include <functional>
#include <memory>
#include <string>

namespace eng {
class Engine;
class HttpClient;
struct EngineConfig;
}

namespace app {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  /// Moves platform events into the engine's input; false once the player closed the window.
  virtual bool pumpEvents(eng::Engine& engine) = 0;
  /// Real seconds that the coming frame stands for (headless: exactly 1/60).
  virtual double frameSeconds() = 0;
  /// Draws and shows the frame (headless: nothing).
  virtual void present(eng::Engine& engine) = 0;
  /// Draws the current frame into a PNG file.
  virtual bool screenshot(eng::Engine& engine, const std::string& file, std::string* error) = 0;
};

/// The platform's HTTP client: libcurl on the desktop, fetch in a browser.
std::unique_ptr<eng::HttpClient> makeHttpClient(eng::Engine& engine);

/// Frames of the window stand for exactly 1/60 s each, whatever the clock
/// says: a test that steps the browser's page frame by frame replays exactly.
void setFixedFrameTime(bool on);

/// How the window draws: `Auto` takes the GPU where there is a real one and
/// SDL's software renderer otherwise (no GPU, or OpenGL on a software rasteriser).
enum class RendererChoice { Auto, Software, Gpu };

/// The services of a headless run, given to the engine at construction: the
/// null platform, a wall clock that moves with the frames, HTTP on libcurl.
void headlessServices(eng::EngineConfig& config);
/// The services of a window run: the SDL platform, HTTP on libcurl.
void windowServices(eng::EngineConfig& config);

/// `screenshots`: the run will take some (its frame is then made ahead, on a worker).
std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(bool screenshots = false);
/// nullptr with *error set when no window can be opened (no display). Logs
/// the renderer it chose, once. `videoUp` runs once SDL's video has started,
/// before the window opens: work for workers while it does.
std::unique_ptr<FrontEnd> makeWindowFrontEnd(eng::Engine& engine, std::string* error,
                                             RendererChoice choice = RendererChoice::Auto,
                                             const std::function<void()>& videoUp = {});

}  // namespace app
