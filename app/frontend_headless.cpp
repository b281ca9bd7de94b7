// The headless front end: no window and no events, a fixed 1/60 s clock, and
// drawing only when a screenshot asks for it, into an off-screen frame.
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "app/frontend.h"
#include "engine/engine.h"
#include "engine/net/curl/curl_http.h"
#include "engine/platform/headless.h"
#include "sprite2d/render/offscreen.h"

namespace app {

namespace {

class HeadlessFrontEnd : public FrontEnd {
 public:
  bool pumpEvents(eng::Engine& engine) override {
    paceWhileWaitingForTheNetwork(engine);
    return true;
  }
  double frameSeconds() override { return 1.0 / 60.0; }
  void present(eng::Engine&) override {}
  bool screenshot(eng::Engine& engine, const std::string& file, std::string* error) override {
    if (!frame_ && !(frame_ = s2d::Offscreen::create(error))) return false;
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

  std::unique_ptr<s2d::Offscreen> frame_;  // made on the first screenshot
  std::optional<std::chrono::steady_clock::time_point> last_;  // when the last frame began
};

}  // namespace

std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(eng::Engine& engine) {
  engine.setPlatform(std::make_unique<eng::HeadlessPlatform>(engine.log()));
  engine.setWallClock(std::make_unique<eng::FrameClock>(std::chrono::system_clock::now(),
                                                        [&engine] { return engine.time().unscaledTime; }));
  engine.setHttpClient(eng::makeCurlHttpClient(engine));
  return std::make_unique<HeadlessFrontEnd>();
}

}  // namespace app
