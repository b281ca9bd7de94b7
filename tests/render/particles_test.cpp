// Particle systems: every preset plays, emission follows play and stop,
// game time drives them, and the seed decides every particle.
#include <gtest/gtest.h>

#include <limits>

#include "engine/particles/particle_preset.h"
#include "engine/particles/particle_system.h"
#include "tests/render/render_fixture.h"
#include <nlohmann/json.hpp>

namespace {

using render_test::RenderTest;
using render_test::withCamera;

// Flattens the live particles into x, y and rotation triples, in the system's own order, so two
// states can be compared with ==. A different particle count makes the vectors unequal too, while
// a change in anything else about a particle goes unnoticed.
std::vector<float> positions(const eng::ParticleSystem& ps) {
  std::vector<float> out;
  for (const eng::Particle& p : ps.particles()) out.insert(out.end(), {p.position.x, p.position.y, p.rotation});
  return out;
}

TEST_F(RenderTest, EveryPresetEmitsAndDrawsFromTheFxArt) {
  for (const std::string& preset : eng::particlePresetNames()) {
    load(withCamera(R"({"name": "Fx", "components": [{"type": "ParticleSystem", "preset": ")" + preset +
                    R"(", "playOnAwake": true}]})"));
    // Twelve steps are 0.2 s of game time: a preset has to emit something by then and still be
    // playing.
    frames(12);
    auto* ps = obj("Fx").get<eng::ParticleSystem>();
    EXPECT_TRUE(ps->isPlaying()) << preset;
    EXPECT_FALSE(ps->particles().empty()) << preset;
    for (const eng::Particle& p : ps->particles()) EXPECT_FALSE(ps->frameOf(p).empty()) << preset;
    draw();
    EXPECT_GT(draw().renderer().lastCounts().drawn, 0) << preset;
  }
  EXPECT_EQ(eng::particlePresetNames().size(), 6u);
}

TEST_F(RenderTest, StopEndsEmissionAndTheParticlesLiveOut) {
  load(withCamera(R"({"name": "Bub", "components": [{"type": "ParticleSystem", "preset": "bubbles", "rate": 30}]})"));
  auto* ps = obj("Bub").get<eng::ParticleSystem>();
  EXPECT_FLOAT_EQ(ps->rate, 30);  // the scene's rate wins over the preset's
  EXPECT_TRUE(ps->loop);          // the preset's loop stays
  frames(10);
  EXPECT_TRUE(ps->particles().empty());  // not played yet
  ps->play();
  frames(30);
  size_t alive = ps->particles().size();
  // 30 a second over 30 steps of 1/60 s is 15. The margin of one allows for rounding of the
  // emission, and the sum holds only while no bubble has yet died.
  EXPECT_NEAR(static_cast<double>(alive), 15, 1);
  ps->stop();
  EXPECT_FALSE(ps->isPlaying());
  frames(1);
  EXPECT_LE(ps->particles().size(), alive);
  // 200 steps are about 3.3 s, enough for the last bubble emitted before the stop to run out its
  // life.
  frames(200);
  EXPECT_TRUE(ps->particles().empty());

  ps->play();
  frames(30);
  e().time().timeScale = 0;  // game time holds them where they are
  // Taken after the time scale drops to zero and before the next step, so even one step that still
  // moved a particle would break the exact match.
  std::vector<float> held = positions(*ps);
  frames(30);
  EXPECT_EQ(positions(*ps), held);
}

TEST(Particles, TheSeedDecidesEveryParticle) {
  // Each run builds its own engine, so no random state carries over from the run before and the
  // seed is the only thing that differs.
  auto run = [](uint64_t seed) {
    eng::EngineConfig config;
    config.seed = seed;
    eng::Engine e(config);
    app::registerAllTypes(e.registry());
    e.loadSceneFromJson(
        "Fx",
        nlohmann::json::parse(withCamera(
            R"({"name": "Fx", "components": [{"type": "ParticleSystem", "preset": "fanfare", "playOnAwake": true}]})")),
        "fx.json");
    for (int i = 0; i < 40; ++i) e.step(1.0 / 60);
    return positions(*e.find("Fx")->get<eng::ParticleSystem>());
  };
  std::vector<float> a = run(3);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, run(3));
  EXPECT_NE(a, run(4));
}

TEST_F(RenderTest, AnUnknownPresetInASceneFileIsRefused) {
  EXPECT_THROW(load(withCamera(R"({"name": "Fx", "components": [{"type": "ParticleSystem", "preset": "glitter"}]})")),
               eng::SceneError);
}

TEST_F(RenderTest, RatesAndBurstsBeyondReasonAreRefusedNamingTheKey) {
  for (std::string setting : {R"("rate": 1e10)", R"("rate": -1)", R"("burst": 1e19)", R"("burst": 2.7)",
                              R"("burst": -1)", R"("burst": 5000)"}) {
    SCOPED_TRACE(setting);
    // Cuts the name out from between the first two double quotes and puts it in single ones:
    // "rate": 1e10 gives 'rate', the form looked for in the message.
    std::string key = "'" + setting.substr(1, setting.find('"', 1) - 1) + "'";
    try {
      load(withCamera(R"({"name": "Fx", "components": [{"type": "ParticleSystem", )" + setting + "}]}"));
      ADD_FAILURE() << "loaded";
    } catch (const eng::SceneError& err) {
      std::string what = err.what();
      EXPECT_NE(what.find("'Fx'"), std::string::npos) << what;
      EXPECT_NE(what.find(key), std::string::npos) << what;
    }
  }
}

TEST_F(RenderTest, AHugeRateSetByCodeEmitsAtMostWhatCanLiveAndTheFrameEnds) {
  load(withCamera(R"({"name": "Fx", "components": [{"type": "ParticleSystem", "preset": "bubbles", "loop": true}]})"));
  auto& ps = *obj("Fx").get<eng::ParticleSystem>();
  ps.play();
  size_t most = 0;
  // At 1e9 a second, one step of 1/60 s would owe over 16 million particles, and infinity has no
  // finite count at all, so emission has to be bounded for the steps to finish.
  for (float rate : {1e9f, 1e10f, std::numeric_limits<float>::infinity()}) {
    ps.rate = rate;
    frames(3);
    most = std::max(most, ps.particles().size());
  }
  // The lower bound shows that a huge rate still emits plenty, rather than being treated as none.
  EXPECT_GT(most, 100u);
  EXPECT_LE(most, 300u);
}

}  // namespace
