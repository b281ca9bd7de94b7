// The channel mixer on a real SDL audio device: the disk driver writes what
// it mixed, so the test reads back exactly what a speaker would get.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/sdl/mixer_device.h"

namespace {

namespace fs = std::filesystem;

// A 16-bit WAV, by default in the device's format (stereo at 44.1 kHz), so
// what is mixed is the clip's own samples.
std::vector<int16_t> writeClip(const fs::path& file, int frames, uint16_t channels = 2, uint32_t rate = 44100) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(1000 + (i % 50) * 100);
    samples.push_back(v);
    if (channels == 2) samples.push_back(static_cast<int16_t>(-v));
  }
  const auto bytes = static_cast<uint32_t>(samples.size() * 2);
  auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream o(file, std::ios::binary);
  o.write("RIFF", 4), u32(o, 36 + bytes), o.write("WAVEfmt ", 8), u32(o, 16), u16(o, 1), u16(o, channels);
  u32(o, rate), u32(o, rate * channels * 2), u16(o, static_cast<uint16_t>(channels * 2)), u16(o, 16), o.write("data", 4),
      u32(o, bytes);
  o.write(reinterpret_cast<const char*>(samples.data()), bytes);
  return samples;
}

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("dolphin-mixer-" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // as fast as the test reads, not in real time
  }
  void TearDown() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::remove_all(dir);
  }
  // What the device wrote once it holds at least `samples`, bounded in time.
  std::vector<int16_t> heard(size_t samples) {
    const fs::path out = dir / "out.raw";
    for (int i = 0; i < 400; ++i) {
      std::error_code ec;
      if (fs::file_size(out, ec) >= samples * 2 && !ec) break;
      SDL_Delay(5);
    }
    std::ifstream in(out, std::ios::binary);
    std::vector<int16_t> got(samples);
    in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(samples * 2));
    got.resize(static_cast<size_t>(in.gcount()) / 2);
    return got;
  }
  fs::path dir;
};

TEST_F(Mixer, PlaysAVoiceAtItsVolumeOnceAndThenSilence) {
  const std::vector<int16_t> clip = writeClip(dir / "a.wav", 2000);
  for (float volume : {1.0f, 0.5f}) {
    SCOPED_TRACE(volume);
    fs::remove(dir / "out.raw");
    std::string error;
    auto device = eng::MixerDevice::open(&error);
    ASSERT_TRUE(device) << error;
    ASSERT_TRUE(device->load("a", dir / "a.wav", &error)) << error;
    const int channel = device->play("a", 100, volume, false, &error);
    ASSERT_GE(channel, 0) << error;
    const std::vector<int16_t> got = heard(clip.size() + 8192);
    ASSERT_GE(got.size(), clip.size() + 8192);
    // The clip may start a buffer or so after the device did.
    size_t start = 0;
    while (start < got.size() && got[start] == 0) ++start;
    ASSERT_LT(start + clip.size(), got.size());
    const int scale = static_cast<int>(volume * SDL_MIX_MAXVOLUME);
    for (size_t i = 0; i < clip.size(); ++i)
      ASSERT_NEAR(got[start + i], clip[i] * scale / SDL_MIX_MAXVOLUME, 1) << "sample " << i;
    for (size_t i = start + clip.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0) << "sample " << i << " after the end";
    EXPECT_EQ(device->playing(), 0);
    EXPECT_TRUE(device->soundOn(channel)) << "the last sound stays named after it ends";
  }
}

TEST_F(Mixer, ALongClipIsMappedOrReadAsideAndPlaysOnceItIsIn) {
  const std::vector<int16_t> clip = writeClip(dir / "long.wav", 100000);  // 400 KB in the device's format
  writeClip(dir / "mono.wav", 150000, 1, 22050);                            // 300 KB to convert
  std::ofstream(dir / "broken.wav", std::ios::binary) << "RIFF" << std::string(300000, 'x');
  std::string error;
  auto device = eng::MixerDevice::open(&error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->load("long", dir / "long.wav", &error)) << error;
  ASSERT_TRUE(device->load("mono", dir / "mono.wav", &error)) << error;
  ASSERT_TRUE(device->load("broken", dir / "broken.wav", &error)) << "its fault shows when it is played";
  // In the device's format it is mapped from its file: ready at once.
  const int mapped = device->play("long", 100, 1.0f, false, &error);
  ASSERT_GE(mapped, 0) << error;
  device->halt(mapped);
  const auto playWhenIn = [&](const char* name) {
    int channel = eng::AudioDevice::kNotReady;
    for (int i = 0; i < 400 && channel == eng::AudioDevice::kNotReady; ++i) {
      channel = device->play(name, 100, 1.0f, false, &error);
      if (channel == eng::AudioDevice::kNotReady) SDL_Delay(5);
    }
    return channel;
  };
  const int channel = playWhenIn("long");
  ASSERT_GE(channel, 0) << error;
  auto sound = device->soundOn(channel);
  ASSERT_TRUE(sound);
  ASSERT_EQ(sound->bytes, clip.size() * 2);
  EXPECT_EQ(std::memcmp(sound->data, clip.data(), sound->bytes), 0) << "played as read, without a copy's changes";
  const int mono = playWhenIn("mono");  // read aside, then converted
  ASSERT_GE(mono, 0) << error;
  auto converted = device->soundOn(mono);
  ASSERT_TRUE(converted);
  EXPECT_NEAR(static_cast<double>(converted->bytes), 150000.0 * 2 * 2 * 2, 16) << "twice the frames, two channels";
  EXPECT_EQ(playWhenIn("broken"), -1);
  EXPECT_NE(error.find("can't decode"), std::string::npos) << error;
}

}  // namespace

namespace {

TEST_F(Mixer, UnmutingSlidesInOverAFewMillisecondsInsteadOfStepping) {
  // A steady level: any jump in what is heard comes from the volume change alone.
  constexpr int16_t kLevel = 8000;
  {
    std::vector<int16_t> samples(2 * 44100, kLevel);
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(dir / "level.wav", std::ios::binary);
    o.write("RIFF", 4), u32(o, 36 + bytes), o.write("WAVEfmt ", 8), u32(o, 16), u16(o, 1), u16(o, 2);
    u32(o, 44100), u32(o, 44100 * 4), u16(o, 4), u16(o, 16), o.write("data", 4), u32(o, bytes);
    o.write(reinterpret_cast<const char*>(samples.data()), bytes);
  }
  std::string error;
  auto device = eng::MixerDevice::open(&error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->load("level", dir / "level.wav", &error)) << error;
  const int channel = device->play("level", 100, 0.0f, true, &error);  // muted, as with the sound switch off
  ASSERT_GE(channel, 0) << error;
  heard(8192);
  device->setVolume(channel, 1.0f);
  std::vector<int16_t> got = heard(4 * 44100);  // two seconds: the change lands well inside
  size_t start = 0;
  while (start < got.size() && got[start] == 0) ++start;
  ASSERT_LT(start + 2 * 441, got.size()) << "the unmuted sound never came";
  int biggestStep = 0;
  // From the last silent frame on: the step into the sound counts too.
  start &= ~size_t{1};
  ASSERT_GE(start, 2u);
  for (size_t i = start - 2; i + 2 < got.size(); i += 2) biggestStep = std::max(biggestStep, std::abs(got[i + 2] - got[i]));
  EXPECT_LT(biggestStep, 100) << "a step this big is heard as a click";
  EXPECT_EQ(got[start + 2 * 441], kLevel) << "full level within 10 ms";
}

}  // namespace
