// The headless front end: no window and no events, a fixed 1/60 s clock, and
// drawing only when a screenshot asks for it, into an off-screen frame.
#include <memory>

#include "app/frontend.h"
#include "engine/engine.h"
#include "engine/net/curl/curl_http.h"
#include "engine/platform/headless.h"
#include "sprite2d/render/offscreen.h"

namespace app {

namespace {

class HeadlessFrontEnd : public FrontEnd {
 public:
  bool pumpEvents(eng::Engine&) override { return true; }
  double frameSeconds() override { return 1.0 / 60.0; }
  void present(eng::Engine&) override {}
  bool screenshot(eng::Engine& engine, const std::string& file, std::string* error) override {
    if (!frame_ && !(frame_ = s2d::Offscreen::create(error))) return false;
    frame_->draw(engine);
    return frame_->save(file, error);
  }

 private:
  std::unique_ptr<s2d::Offscreen> frame_;  // made on the first screenshot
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
