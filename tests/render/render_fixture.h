#pragma once
// A real engine with every type registered, a scene given as JSON text, and
// the off-screen frame the headless front end draws into.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/types.h"
#include "engine/engine.h"
#include "sprite2d/render/offscreen.h"
#include <nlohmann/json.hpp>
#include "tests/support/probe.h"

namespace render_test {

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() {
    app::registerAllTypes(engine_.registry());
    testing_support::registerProbe(engine_.registry());
  }
  void load(const std::string& json) { engine_.loadSceneFromJson("Test", nlohmann::json::parse(json), "test.json"); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.step(1.0 / 60);
  }
  eng::Engine& e() { return engine_; }
  eng::GameObject& obj(const char* name) {
    eng::GameObject* o = engine_.findAny(name);
    if (!o) ADD_FAILURE() << "no object " << name;
    return *o;
  }
  /// Draws the running scene and returns the frame.
  s2d::Offscreen& draw() {
    if (!frame_) {
      std::string error;
      frame_ = s2d::Offscreen::create(&error);
      if (!frame_) ADD_FAILURE() << error;
    }
    frame_->draw(engine_);
    return *frame_;
  }
  /// The pixel at a logical screen point (y up) of the last drawn frame, 0xRRGGBB.
  uint32_t rgb(int x, int y) { return frame_->pixelAt(x, y) & 0xffffff; }

 private:
  eng::Engine engine_;
  std::unique_ptr<s2d::Offscreen> frame_;
};

/// A scene around one camera at the origin with a plain background.
inline std::string withCamera(const std::string& objects) {
  return R"({"objects": [{"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]})" +
         std::string(objects.empty() ? "" : ", ") + objects + "]}";
}

}  // namespace render_test
