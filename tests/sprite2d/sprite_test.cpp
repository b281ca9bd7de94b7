// Sprites of the toolkit in a running engine: their own scale, frames by
// name, animations, shared texture offsets and the toolkit button.
#include "sprite2d/sprite.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/types.h"
#include "engine/control.h"
#include "engine/engine.h"
#include "sprite2d/render/offscreen.h"
#include <nlohmann/json.hpp>
#include "tests/support/probe.h"

namespace {

// Each test loads a small scene from JSON into its own engine, advances it by hand and then checks
// component state, log lines or one row of drawn pixels. Time moves only when a test steps the
// engine.
class SpriteTest : public ::testing::Test {
 protected:
  SpriteTest() {
    app::registerAllTypes(engine.registry());
    testing_support::registerProbe(engine.registry());
  }
  // `objects` is a comma-separated run of JSON objects without brackets, spliced in after the
  // camera, while `bindings` is a complete JSON array.
  void load(const std::string& objects, const std::string& bindings = "[]") {
    engine.loadSceneFromJson(
        "Sprites",
        nlohmann::json::parse(
            R"({"objects": [{"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]}, )" +
            objects + R"(], "bindings": )" + bindings + "}"),
        "sprites.json");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(1.0 / 60);
  }
  // Draws the engine anew on each call, so a changed sprite shows without a step. The offscreen
  // target is made on the first call and reused for the rest of the test.
  std::vector<uint32_t> row(int y) {
    if (!frame) {
      std::string error;
      frame = s2d::Offscreen::create(&error);
    }
    frame->draw(engine);
    std::vector<uint32_t> out;
    for (int x = 0; x < 960; ++x) out.push_back(frame->pixelAt(x, y));
    return out;
  }
  size_t logged(const std::string& part) {
    size_t n = 0;
    // The comparison adds 0 or 1, so a line counts once however often it contains `part`.
    for (const std::string& l : engine.log().recent()) n += l.find(part) != std::string::npos;
    return n;
  }

  eng::Engine engine;
  // Declared after `engine`, so it is destroyed before it.
  std::unique_ptr<s2d::Offscreen> frame;
};

TEST_F(SpriteTest, FlippingTheSpritesOwnScaleMirrorsItAndLeavesTheTransformAlone) {
  load(
      R"({"name": "fish", "scale": [1, 1, 1], "components": [{"type": "Sprite", "collection": "dolphin", "frame": "dolphin"}]})");
  eng::GameObject& fish = *engine.find("fish");
  auto* sprite = fish.get<s2d::Sprite>();
  std::vector<uint32_t> upright = row(330);
  sprite->setScale({-1, 1, 1});
  std::vector<uint32_t> flipped = row(330);
  // The 160-pixel dolphin is centred on x = 480: pixel x shows what 959 − x showed.
  int same = 0, inked = 0;
  // Columns 400 to 559 pair within the same range: x = 400 is compared with 959 - 400 = 559.
  for (int x = 400; x < 560; ++x) {
    same += flipped[static_cast<size_t>(x)] == upright[static_cast<size_t>(959 - x)];
    inked += (upright[static_cast<size_t>(x)] & 0xffffff) != 0;
  }
  // A blank row would equal its own mirror image, so the match count means something only if
  // enough of the row is inked.
  EXPECT_GT(inked, 60);
  EXPECT_EQ(same, 160);
  // Rules out a symmetric row, which would give 160 matches even if nothing had flipped.
  EXPECT_NE(flipped, upright);
  EXPECT_EQ(fish.localScale(), (eng::Vec3{1, 1, 1}));
  // Upside down (the steering's flip) is the vertical mirror: row 330 shows what row 310 showed.
  sprite->setScale({1, -1, 1});
  EXPECT_EQ(row(330), row(330));  // steady
  // Rows 309 and 330 add up to 639, so they mirror each other about the line between rows 319 and
  // 320.
  std::vector<uint32_t> below = row(309);
  sprite->setScale({1, 1, 1});
  EXPECT_EQ(below, row(330));
  EXPECT_EQ(fish.localScale(), (eng::Vec3{1, 1, 1}));
}

TEST_F(SpriteTest, FramesSwitchByNameWithinTheirCollection) {
  load(R"({"name": "ball", "components": [{"type": "Sprite", "collection": "props", "frame": "ball_red"}]})");
  auto* sprite = engine.find("ball")->get<s2d::Sprite>();
  EXPECT_TRUE(sprite->setFrame("ball_blue"));
  EXPECT_EQ(sprite->frameName(), "ball_blue");
  EXPECT_FALSE(sprite->setFrame("dolphin"));  // another collection's frame
  EXPECT_EQ(sprite->frameName(), "ball_blue");
  EXPECT_EQ(logged("no frame 'dolphin'"), 1u);
}

TEST_F(SpriteTest, AnimationsPlayTheirDefaultClipAndRestOnTheLastFrame) {
  // The default clip is listed second, so taking the first clip would fail the test. It also
  // leaves out `loop`, which the resting check relies on.
  load(R"({"name": "fish", "components": [{"type": "Sprite", "collection": "dolphin", "frame": "dolphin"},
           {"type": "SpriteAnimation", "defaultClip": "wave", "clips": [
             {"name": "swim", "frames": ["dolphin_swim_1", "dolphin_swim_2"], "fps": 10, "loop": true},
             {"name": "wave", "frames": ["dolphin_swim_2", "dolphin_swim_1"], "fps": 10}]}]})");
  auto* sprite = engine.find("fish")->get<s2d::Sprite>();
  auto* anim = engine.find("fish")->get<s2d::SpriteAnimation>();
  frames(1);
  anim->play();
  EXPECT_EQ(sprite->frameName(), "dolphin_swim_2");
  frames(6);  // 0.1 s at 10 frames a second
  EXPECT_EQ(sprite->frameName(), "dolphin_swim_1");
  // 36 steps since `play()` make 0.6 s, or six frame times. A looping clip would be back on its
  // first frame, `dolphin_swim_2`, so `dolphin_swim_1` shows that it stopped at the end.
  frames(30);
  EXPECT_EQ(sprite->frameName(), "dolphin_swim_1");
  EXPECT_FALSE(anim->isPlaying());
  anim->play("swim");
  // 12 steps are 0.2 s, two frame times: index 2 wraps to 0, `dolphin_swim_1`. Without the loop it
  // would rest on `dolphin_swim_2`.
  frames(12);  // a looping clip comes round again
  EXPECT_EQ(sprite->frameName(), "dolphin_swim_1");
  EXPECT_TRUE(anim->isPlaying());
  // Counts the two calls to `play`, not the rounds of the looping clip.
  EXPECT_EQ(anim->plays(), 2);
}

TEST_F(SpriteTest, ABadClipInASceneFileIsRefused) {
  EXPECT_THROW(
      load(
          R"({"name": "fish", "components": [{"type": "SpriteAnimation", "clips": [{"name": "empty", "frames": []}]}]})"),
      eng::SceneError);
}

TEST_F(SpriteTest, SpritesOfOneMaterialShareTheirTextureOffset) {
  load(R"({"name": "a", "components": [{"type": "Sprite", "material": "waves"}]},
          {"name": "b", "components": [{"type": "Sprite", "material": "waves"}]},
          {"name": "c", "components": [{"type": "Sprite"}]})");
  auto* a = engine.find("a")->get<s2d::Sprite>();
  auto* c = engine.find("c")->get<s2d::Sprite>();
  a->setTextureOffset({0.25f, 0});
  EXPECT_EQ(engine.find("b")->get<s2d::Sprite>()->textureOffset(), (eng::Vec2{0.25f, 0}));
  // `c` names no material, so the offset set through `a` must not reach it.
  EXPECT_EQ(c->textureOffset(), (eng::Vec2{0, 0}));
}

TEST_F(SpriteTest, TheToolkitButtonsEnabledFlagDecidesWhetherItsBindingsFire) {
  load(R"({"name": "Target", "components": [{"type": "Probe"}]},
          {"name": "play", "components": [{"type": "Sprite", "collection": "props", "frame": "ball_red"},
            {"type": "Button"}, {"type": "BoxCollider", "size": [0.6, 0.6, 1]}]})",
       R"([{"control": "play", "on": "press", "target": "Target", "call": "ping"}])");
  frames(1);
  eng::GameObject& play = *engine.find("play");
  auto* button = play.get<s2d::Button>();
  auto press = [&] {
    auto at = engine.screenCentre(play);
    // A failed ASSERT returns from this lambda only; the test body goes on to its count checks.
    ASSERT_TRUE(at.has_value());
    engine.input().press(*at);
    frames(1);
    engine.input().release(*at);
    frames(1);
  };
  press();
  EXPECT_EQ(engine.log().count("probe Target ping"), 1u);
  button->setEnabled(false);
  press();
  // The log count is cumulative, so an unchanged 1 means the disabled button's press fired
  // nothing.
  EXPECT_EQ(engine.log().count("probe Target ping"), 1u);
  button->setEnabled(true);
  press();
  EXPECT_EQ(engine.log().count("probe Target ping"), 2u);
}

}  // namespace
