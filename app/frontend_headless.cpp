// The headless front end: no window and no events, a fixed 1/60 s clock, and
// drawing only when a screenshot asks for it, into an off-screen frame.
#include <chrono>
#include <future>
#include <system_error>
#include <memory>
#include <optional>
#include <thread>

#include "app/frontend.h"
#include "engine/engine.h"
#include "engine/platform/null/null_platform.h"
#include "sprite2d/render/offscreen.h"

namespace app {

namespace {

class HeadlessFrontEnd : public FrontEnd {
 public:
  // A run that will take screenshots has its frame's memory made on a worker
  // while the scene loads: clearing 2.4 MB of fresh pages is about a
  // millisecond of a one-frame run.
  explicit HeadlessFrontEnd(bool screenshots) {
    if (!screenshots) return;
    try {
      surface_ = std::async(std::launch::async, [] {
        std::string ignored;  // made again, and reported, at the first screenshot
        SDL_Surface* s = s2d::Offscreen::makeSurface(&ignored);
        SDL_TLSCleanup();  // SDL keeps an error buffer per thread; this one ends here
        return s;
      });
    } catch (const std::system_error&) {
      // no thread to spare: made at the first screenshot
    }
  }
  ~HeadlessFrontEnd() override {
    if (surface_.valid()) SDL_FreeSurface(surface_.get());
  }
  bool pumpEvents(eng::Engine& engine) override {
    paceWhileWaitingForTheNetwork(engine);
    return true;
  }
  double frameSeconds() override { return 1.0 / 60.0; }
  void present(eng::Engine&) override {}
  bool screenshot(eng::Engine& engine, const std::string& file, std::string* error) override {
    if (!frame_ && !(frame_ = s2d::Offscreen::create(error, surface_.valid() ? surface_.get() : nullptr))) return false;
    frame_->draw(engine);
    return frame_->save(file, error);
  }

 private:
  // Headless frames run as fast as the logic allows, far ahead of a server
  // answering in real time. While a request is out, frames keep to 1/60 s of
  // real time, so a script sees answers after the game time a window would.
  // The first frame waits for nothing: there is no frame before it to keep
  // apart from (requests made while the scene loads used to hold it back).
  void paceWhileWaitingForTheNetwork(eng::Engine& engine) {
    using Clock = std::chrono::steady_clock;
    auto now = Clock::now();
    if (!last_ || engine.http().inFlight() == 0) {
      last_ = now;
      return;
    }
    auto due = *last_ + std::chrono::microseconds(16667);
    if (due > now) std::this_thread::sleep_until(due);
    last_ = std::max(due, now);
  }

  std::future<SDL_Surface*> surface_;       // the frame's pixels, until the first screenshot takes them
  std::unique_ptr<s2d::Offscreen> frame_;  // made on the first screenshot
  std::optional<std::chrono::steady_clock::time_point> last_;  // when the last frame began
};

}  // namespace

void headlessServices(eng::EngineConfig& config) {
  config.platform = [](eng::Log& log) { return std::make_unique<eng::NullPlatform>(log); };
  const auto started = std::chrono::system_clock::now();
  config.wallClock = [started](eng::Engine& engine) {
    return std::make_unique<eng::FrameClock>(started, [&engine] { return engine.time().unscaledTime; });
  };
  config.http = makeHttpClient;
}

std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(bool screenshots) { return std::make_unique<HeadlessFrontEnd>(screenshots); }

}  // namespace app
