/*
 * Plays a small hand-written scene through a hammer flourish, checking at set frame counts how
 * often its sounds have played and where the hammer and the next button have come to rest.
 */
#include "engine/audio/audio_source.h"
#include "level_fixture.h"
#include "tween/tween.h"
#include <nlohmann/json.hpp>

namespace gametest {

TEST_F(LevelTest, HammerSwingsTwiceThenBringsInNext) {
  e().loadSceneFromJson("Hammer", nlohmann::json::parse(R"({"objects": [
    {"name": "Cam", "components": [{"type": "Camera"}]},
    {"name": "flourish", "components": [{"type": "AudioSource", "clip": "click"}, {"type": "HammerEffect"}]},
    {"name": "hammer", "position": [0, 0, 0]},
    {"name": "next", "position": [5, 5, 1]},
    {"name": "task", "components": [{"type": "AudioSource", "clip": "fanfare"}, {"type": "ParticleSystem", "preset": "fanfare"}]}
  ]})"), "hammer test");
  auto* swingSound = obj("flourish").get<eng::AudioSource>();
  frames(1);
  EXPECT_EQ(swingSound->plays(), 1);
  frames(36);  // 0.6 s: the first swing out and back
  EXPECT_EQ(swingSound->plays(), 2);
  // 77 frames have now run, about 1.28 s, so the button's effect and the fanfare must both have
  // begun.
  frames(40);  // past the second return swing
  EXPECT_NE(obj("next").get("ScaleBtnEffect"), nullptr);
  EXPECT_EQ(obj("task").get<eng::AudioSource>()->plays(), 1);
  EXPECT_NEAR(obj("hammer").position().x, 0, 0.05);  // it waits 0.5 s before it moves
  frames(120);
  EXPECT_NEAR(obj("hammer").position().x, 3.2512791f, 0.05);
  EXPECT_NEAR(obj("next").position().x, -3.43f, 0.05);
  // The button travels in x from 5 to -3.43 but must keep the depth it was placed at.
  EXPECT_NEAR(obj("next").position().z, 1, 1e-5);
}

}  // namespace gametest
