// The main camera's conversions, and the letterbox that maps a window of any
// size onto the 960 x 640 screen (drawing and the pointer share it).
#include "engine/camera.h"

#include <gtest/gtest.h>

#include "sprite2d/render/letterbox.h"
#include "tests/render/render_fixture.h"

namespace {

using render_test::RenderTest;

void expectNear(eng::Vec3 a, eng::Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
}

TEST_F(RenderTest, CameraConversionsRoundTripAndPinTheCorners) {
  struct Case {
    eng::Vec3 camera;
    float size;
  };
  for (Case c : {Case{{0, 0, -10}, 3.2f}, Case{{5.03f, -0.5f, -3.11f}, 3.2f}, Case{{9.57f, 1, -10}, 2}}) {
    load(R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}]}]})");
    obj("Cam").setPosition(c.camera);
    eng::Camera& cam = *obj("Cam").get<eng::Camera>();
    cam.orthographicSize = c.size;
    for (eng::Vec3 w : {eng::Vec3{0, 0, 0}, eng::Vec3{-4, -2.9f, 1.5f}, eng::Vec3{13.51f, 3, 0}}) {
      expectNear(cam.screenToWorld(cam.worldToScreen(w)), w);
      expectNear(cam.viewportToWorld(cam.worldToViewport(w)), w);
    }
    // Screen origin is the bottom-left corner of the view; the height spans 2 × size.
    float half = c.size * 960 / 640;
    expectNear(cam.screenToWorld({0, 0, 10}), {c.camera.x - half, c.camera.y - c.size, c.camera.z + 10});
    expectNear(cam.worldToViewport({c.camera.x + half, c.camera.y + c.size, 0}), {1, 1, -c.camera.z});
  }
}

TEST(Letterbox, FitsTheScreenAndMapsPointsBothWays) {
  struct Case {
    int w, h;
    float scale, left, top;
  };
  for (Case c : {Case{960, 640, 1, 0, 0}, Case{1280, 800, 1.25f, 40, 0}, Case{960, 1000, 1, 0, 180},
                 Case{480, 320, 0.5f, 0, 0}}) {
    s2d::Letterbox b = s2d::Letterbox::fit(c.w, c.h);
    EXPECT_FLOAT_EQ(b.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(b.left, c.left);
    EXPECT_FLOAT_EQ(b.top, c.top);
    // The window's top-left of the picture is the screen's top-left (0, 640), y up.
    eng::Vec2 corner = b.toScreen(c.left, c.top);
    EXPECT_NEAR(corner.x, 0, 1e-3f);
    EXPECT_NEAR(corner.y, 640, 1e-3f);
    for (eng::Vec2 p : {eng::Vec2{0, 0}, eng::Vec2{480, 320}, eng::Vec2{959, 1}}) {
      eng::Vec2 out = b.toOutput(p);
      eng::Vec2 back = b.toScreen(out.x, out.y);
      EXPECT_NEAR(back.x, p.x, 1e-3f);
      EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
  }
}

}  // namespace
