// Audio sources driven through a real engine: headless logic, and the
// mixer's dummy device where the sound handed to a channel is inspected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <vector>

#include "app/types.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sdl/mixer_device.h"
#include "engine/engine.h"
#include <nlohmann/json.hpp>
#include "tests/support/probe.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Writes the low `bytes` bytes of v, least significant first, whatever the machine's own byte
// order, because every number in a RIFF file is stored that way. 22050 is 0x5622, so in two bytes
// it goes out as 22 and then 56.
void put(std::ofstream& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit sine, as the sound tool writes them.
void writeTone(const fs::path& file, double seconds, double hz, int rate = 22050) {
  // A fraction of a frame is cut off, and both size fields below are worked out from this count so
  // that they agree with the samples written.
  const auto frames = static_cast<uint32_t>(seconds * rate);
  std::ofstream out(file, std::ios::binary);
  out.write("RIFF", 4);
  // The RIFF size counts what follows it: 36 bytes of header and two bytes for each sample. Half a
  // second at 22050 Hz is 11025 frames, so 22050 bytes of data and 22086 here.
  put(out, 36 + frames * 2, 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);
  // Format tag 1 is plain PCM; the next 1 is the channel count.
  put(out, 1, 2);
  put(out, 1, 2);
  put(out, static_cast<uint32_t>(rate), 4);
  // Bytes per second, then bytes per frame, then bits per sample. All three follow from mono
  // 16-bit, so a change to the channels or the sample width has to change them together with the
  // sizes.
  put(out, static_cast<uint32_t>(rate * 2), 4);
  put(out, 2, 2);
  put(out, 16, 2);
  out.write("data", 4);
  put(out, frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // Half amplitude keeps the peaks near 16384, well inside what 16 bits hold.
    double s = 0.5 * std::sin(2 * std::numbers::pi * hz * i / rate);
    // The step through int16_t and uint16_t keeps the two's complement bits of a negative sample:
    // -1 is written as FF FF.
    put(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767))), 2);
  }
}

// The sound files are written once for the suite and shared by its tests, while each test builds
// engines of its own. DOLPHIN_COOKED leads those engines to the folder, where a clip named "tone"
// is sounds/tone.wav.
class Audio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDownTestSuite deletes whole.
    dir() = fs::temp_directory_path() / ("dolphin-audio-" + std::to_string(getpid()));
    fs::create_directories(dir() / "sounds");
    writeTone(dir() / "sounds" / "tone.wav", 0.5, 441);
    writeTone(dir() / "sounds" / "music.wav", 2.0, 330, 44100);
    std::ofstream(dir() / "sounds" / "garbage.wav") << "this is not a sound at all";
    // The second of these files needs its length given: the text has zero bytes inside, at which a
    // plain C string would end. Its 16 bytes stop right after "fmt ", before any of the format is
    // told.
    std::ofstream(dir() / "sounds" / "truncated.wav", std::ios::binary).write("RIFF\x10\0\0\0WAVEfmt ", 16);
    setenv("DOLPHIN_COOKED", dir().c_str(), 1);
    // The last argument 0 leaves a driver that is already set in the environment alone, while the
    // folder above is always replaced.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  static void TearDownTestSuite() { fs::remove_all(dir()); }
  // A static inside the function gives the suite's static hooks and its tests one shared path. It
  // is empty until SetUpTestSuite fills it in.
  static fs::path& dir() {
    static fs::path d;
    return d;
  }

  // headless false opens the mixer on the dummy driver.
  std::unique_ptr<eng::Engine> makeEngine(bool headless = true) {
    eng::EngineConfig config;
    config.headless = headless;
    auto e = std::make_unique<eng::Engine>(config);
    // Scenes name their component types as text, so the types have to be registered before a scene
    // is loaded. Probe is the test support's own type, which kMusicScene uses.
    app::registerAllTypes(e->registry());
    testing_support::registerProbe(e->registry());
    return e;
  }
  // The object has to be there and carry an AudioSource, since both lookups are dereferenced. The
  // reference belongs to the engine and must not be used after it is gone.
  static eng::AudioSource& source(eng::Engine& e, const char* name) {
    eng::GameObject* o = e.find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o->get<eng::AudioSource>();
  }
  // A fixed step lets the tests count in frames: the half-second tone lasts 30 of them.
  static void frames(eng::Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.step(1.0 / 60);
  }
};

// Takes the settings by value, so adding the type leaves the caller's copy as it was. With {} the
// result is a source that has nothing but its type.
json oneSource(json settings) {
  settings["type"] = "AudioSource";
  return json{{"objects", json::array({json{{"name", "S"}, {"components", json::array({settings})}}})}};
}

TEST_F(Audio, PlayLastsTheClipAtItsPitchInUnscaledTime) {
  struct Case {
    const char* what;
    float pitch;
    bool loop;
    float timeScale;
    int stillPlayingAt;  // frames after play
    int endedAt;         // 0: never ends
  };
  // The tone is 30 frames long at pitch 1, 15 at pitch 2 and 60 at pitch 0.5. Each case looks one
  // frame before and one frame after that end, which leaves room for rounding in the clock. The
  // looping case runs 600 frames, twenty times the clip.
  const Case cases[] = {
      {"as recorded", 1, false, 1, 29, 31},
      {"octave up, half as long", 2, false, 1, 14, 16},
      {"octave down, twice as long", 0.5f, false, 1, 59, 61},
      {"game time held", 1, false, 0, 29, 31},
      {"looping", 1, true, 1, 600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = makeEngine();
    e->loadSceneFromJson("T", oneSource({{"clip", "tone"}, {"pitch", c.pitch}, {"loop", c.loop}}), "test");
    // With a time scale of 0 the clip has to end at the same frame as with 1, which shows that its
    // clock does not run on game time.
    e->time().timeScale = c.timeScale;
    eng::AudioSource& s = source(*e, "S");
    EXPECT_FALSE(s.isPlaying());
    ASSERT_TRUE(e->sendMessage(*e->find("S"), "play"));
    EXPECT_TRUE(s.isPlaying());
    frames(*e, c.stillPlayingAt);
    EXPECT_TRUE(s.isPlaying());
    if (c.endedAt) {
      // Only the frames still missing are stepped: 31 - 29 = 2.
      frames(*e, c.endedAt - c.stillPlayingAt);
      EXPECT_FALSE(s.isPlaying());
    }
    s.play();  // restarts from the beginning
    frames(*e, 1);
    EXPECT_TRUE(s.isPlaying());
    ASSERT_TRUE(e->sendMessage(*e->find("S"), "stop"));
    EXPECT_FALSE(s.isPlaying());
    // One play came by message and one by the direct call; stopping adds none.
    EXPECT_EQ(s.plays(), 2);
  }
}

TEST_F(Audio, PlayOnAwakeFollowsActivation) {
  auto e = makeEngine();
  e->loadSceneFromJson("T", oneSource({{"clip", "tone"}, {"loop", true}, {"playOnAwake", true}}), "test");
  eng::AudioSource& s = source(*e, "S");
  // No frame has been stepped yet: loading the scene is enough to start it.
  EXPECT_TRUE(s.isPlaying());
  e->find("S")->setActive(false);
  EXPECT_FALSE(s.isPlaying());
  e->findAny("S")->setActive(true);
  EXPECT_TRUE(s.isPlaying());
  // Coming back to life counts as a new play, not as the old one going on.
  EXPECT_EQ(s.plays(), 2);
}

TEST_F(Audio, AClipThatCannotPlayIsLoggedOnceAndStaysSilent) {
  // No file at all, a file that is no WAV, one that ends inside its header, and a name with a path
  // in it. The last would lead back to the real tone.wav, so its silence shows that the name
  // itself is refused.
  const char* const clips[] = {"missing", "garbage", "truncated", "../sounds/tone"};
  for (bool headless : {true, false}) {
    auto e = makeEngine(headless);
    e->loadSceneFromJson("T", oneSource({}), "test");
    eng::AudioSource& s = source(*e, "S");
    for (const char* clip : clips) {
      SCOPED_TRACE(std::string(clip) + (headless ? " headless" : " on a device"));
      // Set on the field directly, which passes by the check that scene files get when they are
      // loaded.
      s.clip = clip;
      s.play();
      frames(*e, 1);
      // A second try at the same clip: a log line for every attempt would make the count below 2.
      s.play();
      frames(*e, 1);
      EXPECT_FALSE(s.isPlaying());
      EXPECT_EQ(e->system<eng::AudioSystem>().deviceVoices(), 0);
      size_t lines = 0;
      for (const std::string& l : e->log().recent())
        if (l.find(std::string("'") + clip + "'") != std::string::npos) ++lines;
      EXPECT_EQ(lines, 1u);
    }
  }
}

TEST_F(Audio, SceneFilesNameOnlyPlainClipsAndSaneValues) {
  const json bad[] = {{{"clip", "../../etc/passwd"}}, {{"pitch", 0}}, {{"volume", 2}}};
  for (const json& settings : bad) {
    auto e = makeEngine();
    SCOPED_TRACE(settings.dump());
    try {
      e->loadSceneFromJson("T", oneSource(settings), "bad.json");
      ADD_FAILURE() << "loaded";
    } catch (const eng::SceneError& err) {
      // Each entry has a single key, so the first key is the one at fault, and the error has to
      // name it.
      EXPECT_NE(std::string(err.what()).find(settings.begin().key()), std::string::npos) << err.what();
    }
  }
}

// Frequency and length of the sound the mixer got, from the left channel's zero crossings.
struct Heard {
  double hz;
  double seconds;
};
Heard listen(const eng::AudioDevice::Sound& sound) {
  // The bytes are read as 16-bit samples below, which gives sense only in this format.
  EXPECT_EQ(sound.format.format, AUDIO_S16SYS);
  const auto* samples = reinterpret_cast<const int16_t*>(sound.data);
  const size_t frameCount = sound.bytes / 2 / static_cast<size_t>(sound.format.channels);
  int crossings = 0;
  for (size_t i = 1; i < frameCount; ++i) {
    // Channels are interleaved, so stepping by the channel count stays on the left one.
    int16_t a = samples[(i - 1) * sound.format.channels], b = samples[i * sound.format.channels];
    // Zero counts as positive, so a wave that touches zero on its way through is counted once.
    if ((a < 0) != (b < 0)) ++crossings;
  }
  double seconds = static_cast<double>(frameCount) / sound.format.rate;
  // A sine crosses zero twice a cycle: about 441 crossings in half a second are 441 / 2 / 0.5 =
  // 441 Hz.
  return {crossings / 2.0 / seconds, seconds};
}

TEST_F(Audio, PitchChangesTheSoundTheMixerPlays) {
  auto e = makeEngine(false);
  auto& audio = e->system<eng::AudioSystem>();
  if (!audio.hasDevice()) GTEST_SKIP() << "no dummy audio driver here";
  e->loadSceneFromJson("T", oneSource({{"clip", "tone"}}), "test");
  eng::AudioSource& s = source(*e, "S");
  for (float pitch : {0.5f, 1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE(pitch);
    s.setPitch(pitch);
    s.play();
    // From the second pitch on, the sound of the one before had played a single frame. That it is
    // no longer reported shows that play() lets go of it at once.
    EXPECT_FALSE(audio.deviceSound(s)) << "starts at the frame's end";
    frames(*e, 1);
    auto sound = audio.deviceSound(s);
    ASSERT_TRUE(sound);
    Heard h = listen(*sound);
    // Pitch and length move together, as on a tape run faster: at pitch 2 the mixer gets 882 Hz
    // for a quarter of a second.
    EXPECT_NEAR(h.hz, 441 * pitch, 441 * pitch * 0.02);
    EXPECT_NEAR(h.seconds, 0.5 / pitch, 0.5 / pitch * 0.02);
  }
  // Pitches are rounded to hundredths, so near-equal ones share one converted copy.
  const uint8_t* at2 = audio.deviceSound(s)->data;
  // The loop left the source at pitch 2, so 2.004 rounds to the same 2.00 and the data pointer
  // must be the same as well.
  s.setPitch(2.004f);
  s.play();
  frames(*e, 1);
  ASSERT_TRUE(audio.deviceSound(s));
  EXPECT_EQ(audio.deviceSound(s)->data, at2);
}

// The test counts on the singleton Probe to carry Music over scene loads and to remove a second
// one. Pop has no playOnAwake and stays silent, so the music is the one voice there is.
const char* kMusicScene = R"({"objects": [
  {"name": "Music", "components": [
    {"type": "AudioSource", "clip": "music", "loop": true, "playOnAwake": true, "volume": 0.6},
    {"type": "Probe", "singleton": true}]},
  {"name": "Pop", "components": [{"type": "AudioSource", "clip": "tone"}]}]})";

TEST_F(Audio, MusicOnAKeptObjectPlaysOnAcrossSceneLoads) {
  for (bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "on a device");
    auto e = makeEngine(headless);
    e->loadSceneFromJson("Menu", json::parse(kMusicScene), "test");
    frames(*e, 1);
    eng::AudioSource* music = &source(*e, "Music");
    const int voices = headless ? 0 : 1;
    EXPECT_EQ(e->system<eng::AudioSystem>().deviceVoices(), voices);

    e->loadSceneFromJson("Level", json::parse(R"({"objects": [{"name": "Ball"}]})"), "test");
    frames(*e, 300);  // past the clip's own length: it loops
    // The menu again brings a second music object, which removes itself
    // before its sound reaches the mixer.
    e->loadSceneFromJson("Menu", json::parse(kMusicScene), "test");
    frames(*e, 2);

    EXPECT_EQ(e->behavioursOf<eng::AudioSource>().size(), 2u);  // the kept music and the new "Pop"
    // The same address means that the first object lived on, rather than a new one taking its
    // name.
    EXPECT_EQ(&source(*e, "Music"), music);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->plays(), 1);
    EXPECT_EQ(e->system<eng::AudioSystem>().deviceVoices(), voices);
    // Counts starts, not voices: a second music that began and was then cut off would make it 2.
    EXPECT_EQ(e->system<eng::AudioSystem>().deviceStarts(), voices);
  }
}

// The browser build fetches its sounds after the first frame: these clips'
// files are on their way until the test writes them.
struct ArrivingPlatform : eng::Platform {
  explicit ArrivingPlatform(bool sound) : sound(sound) {}
  bool sound;
  // Compared as whole paths, so an entry has to be spelled as the engine asks for it: the cooked
  // folder, "sounds", then the clip's name with .wav.
  std::set<fs::path> arriving;
  bool openUrl(std::string_view) override { return false; }
  void quit() override {}
  bool networkReachable() const override { return true; }
  std::unique_ptr<eng::AudioDevice> openAudio(std::string* error) override {
    // The two kinds of device stand in for the headless switch, as the engine here gets its
    // platform from the test.
    if (sound) return eng::MixerDevice::open(error);
    return eng::makeSilentAudioDevice();
  }
  bool stillArriving(const fs::path& file) const override { return arriving.count(file) > 0; }
};

// Music asked for before its clip is in starts once it is; an effect then is
// skipped, and plays when asked again after; neither is told as missing. A
// clip that never comes is told once, as any missing one.
TEST_F(Audio, ASoundOnItsWayStartsOnceInIfItLoopsAndIsSkippedIfNot) {
  const fs::path music = dir() / "sounds" / "late_music.wav", pop = dir() / "sounds" / "late_pop.wav";
  const char* scene = R"({"objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "late_music", "loop": true, "playOnAwake": true}]},
    {"name": "Pop", "components": [{"type": "AudioSource", "clip": "late_pop"}]}]})";
  for (bool comes : {true, false}) {
    for (bool headless : {true, false}) {
      SCOPED_TRACE(std::string(comes ? "comes" : "never comes") + (headless ? ", headless" : ", on a device"));
      // Declared before the engine, which is handed its address and so has to be destroyed first.
      ArrivingPlatform platform(!headless);
      platform.arriving = {music, pop};
      eng::EngineConfig config;
      config.sharedPlatform = &platform;
      auto e = std::make_unique<eng::Engine>(config);
      app::registerAllTypes(e->registry());
      auto& audio = e->system<eng::AudioSystem>();
      // Starts expected for each sound: 0 without a device, so that one set of checks serves both
      // cases.
      const int heard = audio.hasDevice() ? 1 : 0;
      e->loadSceneFromJson("Menu", json::parse(scene), "test");
      eng::AudioSource &m = source(*e, "Music"), &p = source(*e, "Pop");
      frames(*e, 30);
      p.play();
      frames(*e, 1);
      // The waiting music already counts as playing, though nothing has been handed to the device.
      EXPECT_TRUE(m.isPlaying());
      EXPECT_FALSE(p.isPlaying());
      EXPECT_EQ(audio.deviceStarts(), 0);

      // No frame runs between this and the writing of the files, so the engine never sees a clip
      // that is neither on its way nor there, except in the case where it never comes.
      platform.arriving.clear();
      if (comes) {
        writeTone(music, 2.0, 330, 44100);
        writeTone(pop, 0.5, 441);
      }
      frames(*e, 1);
      EXPECT_EQ(m.isPlaying(), comes);
      // Only the music starts here. The effect asked for earlier was dropped, not queued, or this
      // would be two.
      EXPECT_EQ(audio.deviceStarts(), comes ? heard : 0);
      EXPECT_EQ(audio.deviceSound(m).has_value(), comes && heard);
      p.play();
      frames(*e, 1);
      EXPECT_EQ(p.isPlaying(), comes);
      EXPECT_EQ(audio.deviceStarts(), comes ? 2 * heard : 0);
      for (const char* clip : {"late_music", "late_pop"}) {
        size_t lines = 0;
        for (const std::string& l : e->log().recent())
          if (l.find(std::string("'") + clip + "'") != std::string::npos) ++lines;
        EXPECT_EQ(lines, comes ? 0u : 1u) << clip;
      }
      // The engine goes before its files do, and the files go so that the next pass begins without
      // them. Where none were written, removing them does nothing.
      e.reset();
      fs::remove(music);
      fs::remove(pop);
    }
  }
}

TEST_F(Audio, PausingHoldsEverySoundAndItsClock) {
  for (bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "on a device");
    auto e = makeEngine(headless);
    e->loadSceneFromJson("T", oneSource({{"clip", "tone"}}), "test");
    auto& audio = e->system<eng::AudioSystem>();
    eng::AudioSource& s = source(*e, "S");
    s.play();
    frames(*e, 15);
    e->setAppPaused(true);  // the window lost focus
    if (audio.hasDevice()) {
      // Paused voices stay voices: they are held, not stopped, so the two counts agree.
      EXPECT_EQ(audio.devicePausedVoices(), audio.deviceVoices());
    }
    // Two seconds, far longer than the 15 frames the tone has left; a clock that kept running
    // would end it here.
    frames(*e, 120);
    EXPECT_TRUE(s.isPlaying());
    e->setAppPaused(false);
    if (audio.hasDevice()) {
      EXPECT_EQ(audio.devicePausedVoices(), 0);
    }
    frames(*e, 14);  // 29 frames heard in all
    EXPECT_TRUE(s.isPlaying());
    // 31 frames heard, one past the tone's 30.
    frames(*e, 2);
    EXPECT_FALSE(s.isPlaying());
  }
}

}  // namespace
