// The UI layer: layout on the canvas, sliders, buttons with click listeners
// and scene bindings, picking, and drawing over the world.
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/render/render_fixture.h"

namespace {

using render_test::RenderTest;
using render_test::withCamera;

TEST_F(RenderTest, SliderValueClampsToItsRange) {
  load(withCamera(R"({"name": "UI", "components": [{"type": "Canvas"}], "children": [
                       {"name": "Bar", "components": [{"type": "Slider", "value": 3}]}]})"));
  auto* bar = obj("Bar").get<eng::ui::Slider>();
  EXPECT_FLOAT_EQ(bar->value(), 1);  // the scene's 3 is past the default maximum of 1
  struct Case {
    float set, value;
  };
  // The range is 0 to 1, so each case's value is also its fraction. NaN needs its own case because
  // every ordered comparison with it is false, so a plain clamp could let it through; here it has
  // to end at the minimum.
  for (Case c :
       {Case{-1, 0}, Case{0.25f, 0.25f}, Case{1, 1}, Case{1.5f, 1}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    bar->setValue(c.set);
    EXPECT_FLOAT_EQ(bar->value(), c.value) << c.set;
    EXPECT_FLOAT_EQ(bar->fraction(), c.value);
  }
}

TEST_F(RenderTest, ElementsSitAtTheirAnchorAndScaleWithTheirParents) {
  load(withCamera(R"({"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "position": [-10, 10], "components": [
      {"type": "RectTransform", "anchor": [1, 0], "pivot": [1, 0], "size": [200, 100]}, {"type": "Image"}],
     "children": [{"name": "Ok", "position": [0, -30], "components": [
      {"type": "RectTransform", "anchor": [0.5, 1], "size": [80, 40]}, {"type": "UIButton"}]}]}]})"));
  // An element without a centre gives (-1, -1), so the comparison fails with readable values
  // instead of reading an empty optional.
  auto centre = [&](const char* name) { return e().screenCentre(obj(name)).value_or(eng::Vec2{-1, -1}); };
  // The canvas is 960 by 640. Anchor [1, 0] is its bottom right corner, and the position moves the
  // pivot to (950, 10). With the pivot at the panel's own bottom right, it spans x 750 to 950 and
  // y 10 to 110.
  EXPECT_EQ(centre("Panel"), (eng::Vec2{850, 60}));
  // Anchor [0.5, 1] is the middle of the panel's top edge, (850, 110), and the offset of -30
  // brings the centre down to y 80.
  EXPECT_EQ(centre("Ok"), (eng::Vec2{850, 80}));
  // Scaling works about the pivot, so (950, 10) stays put while the panel shrinks to 100 by 50.
  // The child's offset shrinks too: the top edge is now at 60, and 60 - 15 = 45.
  obj("Panel").setLocalScale({0.5f, 0.5f, 1});
  EXPECT_EQ(centre("Panel"), (eng::Vec2{900, 35}));
  EXPECT_EQ(centre("Ok"), (eng::Vec2{900, 45}));
}

class ButtonTest : public RenderTest {
 protected:
  // Sets up both ways a click can be observed: a listener that counts in the fixture, and a scene
  // binding that makes the probe write to the log. The log is cleared last, after loading and the
  // first frame have had their chance to write to it.
  void SetUp() override {
    load(R"({"objects": [
      {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Target", "components": [{"type": "Probe"}]},
      {"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Ok", "components": [{"type": "RectTransform", "size": [120, 60]}, {"type": "Image"}, {"type": "UIButton"}]}]}],
      "bindings": [{"control": "Ok", "on": "click", "target": "Target", "call": "ping"}]})");
    button = obj("Ok").get<eng::ui::Button>();
    button->addListener([this] { ++clicks; });
    frames(1);
    e().log().clearRecent();
  }
  // Press and release each get a frame of their own, so the button sees the pointer go down before
  // it comes up. The two points are separate so that a release can land elsewhere.
  void tap(eng::Vec2 down, eng::Vec2 up) {
    e().input().press(down);
    frames(1);
    e().input().release(up);
    frames(1);
  }
  // e() is not const, hence the cast; the log is only read.
  size_t pings() const { return const_cast<ButtonTest*>(this)->e().log().count("probe Target ping"); }

  eng::ui::Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, AClickRunsTheListenersAndTheBoundControl) {
  // The taps below rely on this: 120 by 60 around (480, 320) covers x 420 to 540 and y 290 to 350,
  // so (470, 330) is still on the button and (700, 320) is not.
  ASSERT_EQ(e().screenCentre(obj("Ok")), (eng::Vec2{480, 320}));
  tap({480, 320}, {470, 330});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(pings(), 1u);
  tap({480, 320}, {700, 320});  // released off the button: no click
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(pings(), 1u);
}

TEST_F(ButtonTest, ADisabledOrNonInteractableButtonDoesNotReact) {
  button->setEnabled(false);
  tap({480, 320}, {480, 320});
  button->setEnabled(true);
  button->setInteractable(false);
  tap({480, 320}, {480, 320});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(pings(), 0u);
  // The same tap now works, so the zeros above came from the button's state and not from a miss. A
  // total of exactly 1 also shows that the blocked taps were not kept for later.
  button->setInteractable(true);
  tap({480, 320}, {480, 320});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(pings(), 1u);
}

TEST_F(RenderTest, PickingFindsTheTopmostElementThatCatchesThePointer) {
  load(R"({"objects": [
    {"name": "Stage", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Over", "components": [{"type": "Canvas"}], "children": [
      {"name": "Cover", "components": [{"type": "RectTransform", "size": [300, 300]}, {"type": "Image", "color": [1, 0, 0, 1]}]}]},
    {"name": "Under", "components": [{"type": "Canvas", "renderMode": "camera", "camera": "Stage", "sortingOrder": 9}], "children": [
      {"name": "Play", "components": [{"type": "RectTransform", "size": [100, 100]}, {"type": "Image", "color": [0, 1, 0, 1]}, {"type": "UIButton"}]}]}]})");
  EXPECT_EQ(e().pick({480, 320}), &obj("Cover"));  // overlays lie above camera canvases, whatever their order
  draw();
  EXPECT_EQ(rgb(480, 320), 0xff0000u);
  // Without raycastTarget the cover is still drawn but lets the pointer through to what lies
  // beneath.
  obj("Cover").get<eng::ui::Image>()->raycastTarget = false;
  EXPECT_EQ(e().pick({480, 320}), &obj("Play"));
  // x 600 is inside the cover (330 to 630) but outside the play button (430 to 530), so nothing
  // catches it.
  EXPECT_EQ(e().pick({600, 320}), nullptr);
  obj("Over").get<eng::ui::Canvas>()->setEnabled(false);
  // rgb() reads the last drawn frame, so the change shows only after another draw.
  draw();
  EXPECT_EQ(rgb(480, 320), 0x00ff00u);
  // A camera canvas whose camera is off is not drawn, nor hit.
  obj("Stage").get<eng::Camera>()->setEnabled(false);
  EXPECT_EQ(e().pick({480, 320}), nullptr);
}

}  // namespace

// A raw image whose texture is wholly opaque is copied; one with any
// see-through pixel must still blend, also after its pixels change.
TEST(TextureOpacity, FollowsThePixelsAcrossRevisions) {
  auto t = eng::Texture::create(2, 2);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->opaque());  // made transparent
  const uint32_t solid[] = {0xff102030, 0xff405060, 0xff708090, 0xffa0b0c0};
  ASSERT_TRUE(t->setPixels(solid, 4));
  EXPECT_TRUE(t->opaque());
  // The third pixel's alpha is 0xfe, one step short of opaque, which is enough to make the whole
  // texture count as see-through.
  const uint32_t oneSeeThrough[] = {0xff102030, 0xff405060, 0xfe708090, 0xffa0b0c0};
  ASSERT_TRUE(t->setPixels(oneSeeThrough, 4));
  EXPECT_FALSE(t->opaque());
}
