// The device services as the game sees them through the engine, with a
// platform that records what reached it.
#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/engine.h"

namespace {

using namespace std::chrono_literals;

// `opens` decides both the answer and the record: when false, the address is dropped and the
// caller is told so. The tests lend this object to an engine by pointer, so it is declared first
// and outlives the engine.
struct RecordingPlatform : eng::Platform {
  std::vector<std::string> opened;
  int quits = 0;
  bool reachable = true;
  bool opens = true;
  bool openUrl(std::string_view url) override {
    if (opens) opened.emplace_back(url);
    return opens;
  }
  void quit() override { ++quits; }
  bool networkReachable() const override { return reachable; }
  // Writes through `error` unchecked, so the caller must pass a real string. The null device
  // together with this text is what the silent-game test later finds quoted in the log.
  std::unique_ptr<eng::AudioDevice> openAudio(std::string* error) override {
    *error = "no card in this test";
    return nullptr;
  }
};

TEST(Platform, WithoutAFrontEndLinksAreLoggedAndSoundIsSilent) {
  eng::Engine engine;
  engine.openUrl("https://example.org/");
  EXPECT_TRUE(engine.log().contains("Open URL: https://example.org/"));
  EXPECT_FALSE(engine.system<eng::AudioSystem>().hasDevice());
}

// Passes at once, inside `ask`, so whatever waited behind the gate has run by the time the call
// returns.
struct OpenGate : eng::GrownUpGate {
  void ask(std::function<void()> passed) override { passed(); }
};

TEST(Platform, LinksAndQuitReachTheFrontEndsPlatform) {
  RecordingPlatform platform;
  eng::Engine engine(eng::EngineConfig{.sharedPlatform = &platform});
  OpenGate gate;
  engine.setGrownUpGate(&gate);
  engine.leaveGame("https://example.org/app");
  // Even with the gate open, this address must not reach `openUrl`; the expected list holds the
  // https one alone.
  engine.leaveGame("intent://example.org/app");
  engine.quit();
  // The second request is swallowed by the engine: the platform counts one quit.
  engine.quit();
  EXPECT_EQ(platform.opened, (std::vector<std::string>{"https://example.org/app"}));
  EXPECT_EQ(platform.quits, 1);
  EXPECT_TRUE(engine.quitRequested());
}

TEST(Platform, ReachableOnlyWhenTheDeviceIsAndTheSwitchIsOn) {
  struct Case {
    bool device, switchOn, reachable;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    RecordingPlatform platform;
    platform.reachable = c.device;
    eng::Engine engine(eng::EngineConfig{.sharedPlatform = &platform});
    engine.setNetworkReachable(c.switchOn);
    EXPECT_EQ(engine.networkReachable(), c.reachable) << c.device << c.switchOn;
  }
}

TEST(Platform, NoSoundDeviceIsLoggedAndTheGamePlaysSilently) {
  RecordingPlatform platform;
  eng::Engine engine(eng::EngineConfig{.headless = false, .sharedPlatform = &platform});
  EXPECT_FALSE(engine.system<eng::AudioSystem>().hasDevice());
  EXPECT_TRUE(engine.log().contains("Audio: no sound device (no card in this test), the game plays silently"));
}

TEST(WallClock, TestsGiveItAndAFrameClockMovesWithFrames) {
  const eng::UtcTime start = eng::UtcTime{} + 1'700'000'000s;
  // Borrowed from the clock that the engine owns, so it is usable only after the factory has run
  // and while `manual` lives.
  eng::ManualClock* hand = nullptr;
  eng::Engine manual(eng::EngineConfig{.wallClock = [&](eng::Engine&) {
    auto made = std::make_unique<eng::ManualClock>(start);
    hand = made.get();
    return made;
  }});
  hand->advance(1h);
  EXPECT_EQ(manual.utcNow(), start + 1h);

  // The clock asks the engine for its time at each reading instead of keeping a count: 120 steps
  // of 1/60 s add up to 2 s, give or take rounding.
  eng::Engine framed(eng::EngineConfig{.wallClock = [start](eng::Engine& e) {
    return std::make_unique<eng::FrameClock>(start, [&e] { return e.time().unscaledTime; });
  }});
  for (int i = 0; i < 120; ++i) framed.step(1.0 / 60);
  EXPECT_NEAR(std::chrono::duration<double>(framed.utcNow() - start).count(), 2.0, 1e-6);
}

}  // namespace
