// The sound set as the game meets it: valid WAV files, the same bytes every
// build, loops that join without a click or a gap, nothing at full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/soundgen/music.h"
#include "tools/soundgen/sounds.h"
#include "tools/soundgen/synth.h"
#include "tools/soundgen/wav.h"

#ifdef SOUNDGEN_BINARY
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Read back independently of the writer, the way a loader would.
struct Wav {
  std::string problem;  // empty when the header holds together
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
};

// Reads a little-endian number from its highest byte down: 44 AC 00 00 becomes 0xAC44, which is
// 44100. It doesn't check the range, so callers make sure first that the bytes exist.
std::uint32_t le(const Bytes& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

bool tagAt(const Bytes& b, std::size_t at, std::string_view tag) {
  // The length is checked first, so a short file gives false instead of a read past its end. Tags
  // have four characters, which is why "fmt " carries a space.
  return b.size() >= at + 4 && std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Accepts only the plain layout, with a 44-byte header and the samples right behind it. A further
// chunk before the data would move the "data" tag and be reported. When several later checks fail,
// the last one's message is kept.
Wav parse(const Bytes& b) {
  Wav w;
  if (b.size() < 44 || !tagAt(b, 0, "RIFF") || !tagAt(b, 8, "WAVE") || !tagAt(b, 12, "fmt ") || !tagAt(b, 36, "data")) {
    w.problem = "missing RIFF/WAVE/fmt/data tags";
    return w;
  }
  w.channels = static_cast<std::uint16_t>(le(b, 22, 2));
  w.rate = le(b, 24, 4);
  const std::uint32_t blockAlign = le(b, 32, 2);
  const std::uint32_t dataSize = le(b, 40, 4);
  // The RIFF size leaves out the tag and the size field itself, eight bytes in all.
  if (le(b, 4, 4) != b.size() - 8) w.problem = "RIFF size is not file size - 8";
  // In turn: a format chunk of 16 bytes, format code 1 for PCM, and 16 bits a sample.
  if (le(b, 16, 4) != 16 || le(b, 20, 2) != 1 || le(b, 34, 2) != 16) w.problem = "not 16-bit PCM";
  // One frame holds two bytes for each channel. Stereo at 44100 gives 4 bytes a frame and 176400
  // bytes a second.
  if (blockAlign != w.channels * 2u || le(b, 28, 4) != w.rate * blockAlign) w.problem = "block align / byte rate wrong";
  // Zero is tested first, because the remainder below would otherwise divide by it.
  if (blockAlign == 0 || dataSize != b.size() - 44 || dataSize % blockAlign != 0) {
    w.problem = "data size does not match the data";
  }
  if (!w.problem.empty()) return w;
  // The cast brings the sign back: the bytes FF FF read as 65535 and become -1.
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(static_cast<std::int16_t>(le(b, i, 2)));
  return w;
}

// Picks one channel out of the interleaved samples: channel 1 of a stereo file is samples 1, 3, 5
// and so on. The channel count is the step, so it must not be zero; parse() reports such a file as
// a problem.
std::vector<std::int16_t> channel(const Wav& w, int c) {
  std::vector<std::int16_t> out;
  for (std::size_t i = static_cast<std::size_t>(c); i < w.samples.size(); i += w.channels) out.push_back(w.samples[i]);
  return out;
}

std::map<std::string, Bytes> renderAll() {
  std::map<std::string, Bytes> out;
  for (const soundgen::Recipe& r : soundgen::soundSet()) {
    const soundgen::Rendered s = r.render();
    // Two recipes of the same name would share one entry. The map would then be smaller than the
    // set, which the count in the first test brings to light.
    out[std::string(r.name)] = soundgen::encodeWav(s.sampleRate, s.channels, s.samples);
  }
  return out;
}

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty vector,
// which equals none of the rendered files.
Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Rendering the set takes a second or two: do it once for the whole suite.
class SoundSetTest : public testing::Test {
 protected:
  // Kept in a static pointer because gtest makes a new fixture object for each test. Tests get the
  // map as const, so one can't change what the next one sees.
  static void SetUpTestSuite() { files_ = new std::map<std::string, Bytes>(renderAll()); }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  static const std::map<std::string, Bytes>& files() { return *files_; }

 private:
  static std::map<std::string, Bytes>* files_;
};

std::map<std::string, Bytes>* SoundSetTest::files_ = nullptr;

// Equal bounds mean a fixed length; the fanfare and the music may vary within a range. The last
// field decides whether a sound is tested as a one-shot or as a loop, as their ends obey opposite
// rules.
struct Expected {
  std::string_view name;
  std::uint32_t rate;
  std::uint16_t channels;
  double minSeconds;
  double maxSeconds;
  bool loops;
};

// What the game asks for by name, and what it assumes about each file.
constexpr Expected kExpected[] = {
    {"pop", 22050, 1, 0.15, 0.15, false},     {"splash_out", 22050, 1, 0.6, 0.6, false},
    {"splash_in", 22050, 1, 0.5, 0.5, false}, {"jump", 22050, 1, 0.35, 0.35, false},
    {"fanfare", 22050, 1, 2.2, 2.8, false},   {"done", 22050, 1, 1.2, 1.2, false},
    {"click", 22050, 1, 0.08, 0.08, false},   {"buzz", 22050, 1, 0.3, 0.3, false},
    {"star", 22050, 1, 0.4, 0.4, false},      {"whoosh", 22050, 1, 0.4, 0.4, false},
    {"unlock", 22050, 1, 0.6, 0.6, false},    {"bubbles", 22050, 1, 1.0, 1.0, true},
    {"music", 44100, 2, 16.0, 24.0, true},
};

TEST_F(SoundSetTest, EveryFileIsValidPcmOfTheExpectedShape) {
  // Equal counts here and a match for each listed name below mean that the set holds nothing the
  // game doesn't ask for.
  ASSERT_EQ(files().size(), std::size(kExpected)) << "the set and the game's list differ";
  std::size_t totalBytes = 0;
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(std::string(e.name));
    const auto it = files().find(std::string(e.name));
    ASSERT_NE(it, files().end()) << "not in the set";
    totalBytes += it->second.size();
    const Wav w = parse(it->second);
    // Stops before the division below: a file with no channels has a block align of zero and is
    // already a problem.
    ASSERT_EQ(w.problem, "");
    EXPECT_EQ(w.rate, e.rate);
    EXPECT_EQ(w.channels, e.channels);
    const double seconds = static_cast<double>(w.samples.size()) / w.channels / w.rate;
    // The millisecond allows for whole samples: 0.15 s at 22050 would be 3307.5 of them.
    EXPECT_GE(seconds, e.minSeconds - 0.001);
    EXPECT_LE(seconds, e.maxSeconds + 0.001);
  }
  EXPECT_LT(totalBytes, 5u * 1000 * 1000) << "the set must stay under 5 MB";
}

TEST_F(SoundSetTest, LevelsStayBelowFullScaleCentredAndAudible) {
  // With the usual 10^(dB/20), -3 dB is a gain of about 0.708, so the ceiling is 23197 plus one
  // step for rounding. The floor at -8 dB is about 13044. Each file's loudest sample must lie
  // between them.
  const int ceiling = static_cast<int>(std::lround(32767 * soundgen::dbToGain(-3.0))) + 1;
  const int floor = static_cast<int>(32767 * soundgen::dbToGain(-8.0));
  for (const auto& [name, bytes] : files()) {
    SCOPED_TRACE(name);
    const Wav w = parse(bytes);
    int loudest = 0;
    double sum = 0.0;
    for (std::int16_t s : w.samples) {
      loudest = std::max(loudest, std::abs(static_cast<int>(s)));
      sum += s;
    }
    EXPECT_LE(loudest, ceiling);
    EXPECT_GE(loudest, floor);
    // An offset wastes headroom and thumps when the sound starts and stops.
    EXPECT_LT(std::fabs(sum / static_cast<double>(w.samples.size())), 0.01 * 32767);
  }
}

TEST_F(SoundSetTest, OneShotsFadeInAndOutFromSilence) {
  for (const Expected& e : kExpected) {
    // Loops are left out because they must not fade: silence at their ends would be heard as a gap
    // on each round.
    if (e.loops) continue;
    SCOPED_TRACE(std::string(e.name));
    const Wav w = parse(files().at(std::string(e.name)));
    // The second and the second-last sample are read below, so they have to exist.
    ASSERT_GT(w.samples.size(), 2u);
    EXPECT_EQ(w.samples.front(), 0);
    EXPECT_EQ(w.samples.back(), 0);
    // The first and last steps are tiny, not a jump to the signal.
    EXPECT_LT(std::abs(w.samples[1]), 330);
    EXPECT_LT(std::abs(w.samples[w.samples.size() - 2]), 330);
  }
}

// The bend (second difference) across a loop's wrap next to the sharpest bend
// in the 10 ms before it. A voice cut off at the end instead of folded onto
// the start shows as a kink many times sharper than that tail.
struct Join {
  int bend;
  int tailBend;
};

// Measures the bend in sample steps. On a straight slope such as 10, 20, 30 it is 30 - 40 + 10 =
// 0. The loop must be at least a hundredth of a second long, or the start of the tail would wrap
// below zero.
Join joinOf(const std::vector<std::int16_t>& x, std::uint32_t rate) {
  const std::size_t n = x.size();
  // Indices run round the loop. n is added before subtracting because they are unsigned: with n =
  // 1000, bend(0) looks at samples 0, 999 and 998.
  auto bend = [&](std::size_t i) { return std::abs(x[i % n] - 2 * x[(i + n - 1) % n] + x[(i + n - 2) % n]); };
  // Only these two bends reach across the wrap: bend(0) uses the last two samples and the first,
  // bend(1) the last one and the first two.
  Join j{std::max(bend(0), bend(1)), 0};
  for (std::size_t i = n - rate / 100; i < n; ++i) j.tailBend = std::max(j.tailBend, bend(i));
  return j;
}

TEST_F(SoundSetTest, LoopsJoinWithoutAClickOrAGapAndStartCold) {
  for (const Expected& e : kExpected) {
    if (!e.loops) continue;
    const Wav w = parse(files().at(std::string(e.name)));
    for (int c = 0; c < w.channels; ++c) {
      SCOPED_TRACE(std::string(e.name) + " channel " + std::to_string(c));
      const std::vector<std::int16_t> x = channel(w, c);
      // Long enough for joinOf(), whose tail takes 441 samples at 44100.
      ASSERT_GT(x.size(), 1000u);
      const Join j = joinOf(x, w.rate);
      // Rounding each sample by up to half a step can change a bend by 2 (0.5 + 2 × 0.5 + 0.5).
      // The extra 4 leaves room for that where the tail is almost straight.
      EXPECT_LE(j.bend, 2 * j.tailBend + 4) << "the wrap kinks more than the tail does";
      EXPECT_LE(std::abs(x.front() - x.back()), 1000) << "the wrap jumps";
      EXPECT_LE(std::abs(x.front()), 200) << "starting the loop from silence would tick";

      // A gap would show as near-silence either side of the join.
      auto rmsOf = [&](std::size_t from, std::size_t count) {
        // Summed as double: a square can exceed one billion, so an int would overflow after a few
        // loud samples.
        double sum = 0.0;
        for (std::size_t i = from; i < from + count; ++i) sum += double(x[i]) * x[i];
        return std::sqrt(sum / static_cast<double>(count));
      };
      // A twentieth of a second: 2205 samples at 44100, 1102 at 22050.
      const std::size_t window = w.rate / 20;
      const double whole = rmsOf(0, x.size());
      // -20 dB is a tenth of the whole loop's level. Comparing with the loop itself lets quiet and
      // loud sounds use the same test.
      EXPECT_GT(rmsOf(0, window), whole * soundgen::dbToGain(-20.0));
      EXPECT_GT(rmsOf(x.size() - window, window), whole * soundgen::dbToGain(-20.0));
    }
  }
}

// The file is turned to start just before the downbeat; check the tune itself
// where the last bar's tails must land on the first downbeat.
TEST(SoundgenMusic, LastBarRingsOnIntoTheFirstDownbeat) {
  const soundgen::Stereo tune = soundgen::music();
  for (const soundgen::Mono* side : {&tune.left, &tune.right}) {
    std::vector<std::int16_t> x;
    // Turned into 16-bit steps, so that joinOf() and its margin mean the same here as for the
    // files.
    for (double v : *side) x.push_back(soundgen::toPcm16(v));
    const Join j = joinOf(x, soundgen::kMusicRate);
    EXPECT_LE(j.bend, 2 * j.tailBend + 4);
    EXPECT_NEAR(static_cast<double>(x.size()) / soundgen::kMusicRate, soundgen::kMusicLoopSeconds, 1e-3);
  }
}

TEST_F(SoundSetTest, RenderingTwiceGivesTheSameBytes) {
  const std::map<std::string, Bytes> again = renderAll();
  for (const auto& [name, bytes] : files()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(again.count(name));
    // Compared inside EXPECT_TRUE so that a failure doesn't print both files' bytes.
    EXPECT_TRUE(again.at(name) == bytes);
  }
}

TEST(SoundgenWav, HeaderAndSamplesMatchTheInput) {
  struct Case {
    const char* what;
    int rate;
    int channels;
    std::vector<double> in;
    std::vector<std::int16_t> out;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Samples are scaled by 32767 and rounded: 0.5 gives 16383.5 and so 16384, and 0.2 gives 6553.4
  // and so 6553. Values beyond 1 are clamped to the same size on both sides, so -2 gives -32767
  // and not -32768.
  const Case cases[] = {
      {"mono, rounding and clamping",
       22050,
       1,
       {0.0, 0.5, -1.0, 1.5, -2.0, 1e-6},
       {0, 16384, -32767, 32767, -32767, 0}},
      {"stereo frames stay paired", 44100, 2, {0.25, -0.25, 1.0, -1.0}, {8192, -8192, 32767, -32767}},
      {"a trailing half frame is dropped", 44100, 2, {0.1, 0.2, 0.3}, {3277, 6553}},
      {"NaN becomes silence", 22050, 1, {nan, 0.5}, {0, 16384}},
      {"empty", 22050, 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Wav w = parse(soundgen::encodeWav(c.rate, c.channels, c.in));
    // The empty case has to pass as well: a bare header with a data size of zero is a valid file.
    ASSERT_EQ(w.problem, "");
    EXPECT_EQ(w.rate, static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(w.channels, c.channels);
    EXPECT_EQ(w.samples, c.out);
  }
}

TEST(SoundgenSynth, OscillatorsHoldTheirPitchAndLevel) {
  constexpr int kRate = 44100;
  constexpr double kHz = 441.0;
  struct Case {
    const char* what;
    soundgen::Wave wave;
    double pulseWidth;
    double minPeak;
    double maxPeak;
  };
  // A pulse that is high for 0.3 of its cycle averages 0.3 - 0.7 = -0.4. Taking that out moves its
  // levels from 1 and -1 to 1.4 and -0.6, hence the higher peak range.
  const Case cases[] = {
      {"sine", soundgen::Wave::Sine, 0.5, 0.99, 1.01},
      {"triangle", soundgen::Wave::Triangle, 0.5, 0.99, 1.01},
      {"square", soundgen::Wave::Square, 0.5, 0.9, 1.1},
      {"narrow pulse", soundgen::Wave::Square, 0.3, 1.2, 1.5},  // centred: +1.4 / -0.6
      {"saw", soundgen::Wave::Saw, 0.5, 0.9, 1.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    soundgen::Oscillator osc(c.wave, kRate, 0.1, c.pulseWidth);
    // One second of sound, so the number of cycles counted below is the frequency itself.
    soundgen::Mono out(kRate);
    for (double& x : out) x = osc.next(kHz);
    int rises = 0;
    double sum = 0.0;
    for (std::size_t i = 1; i < out.size(); ++i) {
      // Each cycle passes from negative to non-negative once. The tolerance of one covers a cycle
      // cut off at either end.
      rises += (out[i - 1] < 0.0 && out[i] >= 0.0) ? 1 : 0;
      sum += out[i];
    }
    EXPECT_NEAR(rises, kHz, 1.0);
    EXPECT_NEAR(sum / kRate, 0.0, 0.01) << "DC offset";
    EXPECT_GT(soundgen::peak(out), c.minPeak);
    EXPECT_LT(soundgen::peak(out), c.maxPeak);
  }
}

TEST(SoundgenSynth, FiltersPassTheirBandAndStopTheOther) {
  constexpr int kRate = 22050;
  // Steady-state gain of one pass over a sine of `hz` (0 means DC).
  auto gain = [](auto filter, double hz) {
    double loudest = 0.0;
    for (int i = 0; i < kRate; ++i) {
      const double x = hz == 0.0 ? 1.0 : std::sin(2.0 * soundgen::kPi * hz * i / kRate);
      const double y = filter.process(x);
      // The first half second is ignored, because the filter starts from rest and needs time to
      // settle.
      if (i > kRate / 2) loudest = std::max(loudest, std::fabs(y));
    }
    return loudest;
  };
  EXPECT_NEAR(gain(soundgen::LowPass(500, kRate), 0.0), 1.0, 0.01);
  EXPECT_LT(gain(soundgen::LowPass(500, kRate), 8000.0), 0.05);
  // At its corner frequency the filter lets through half the power, which is √0.5 or about 0.707
  // of the level.
  EXPECT_NEAR(gain(soundgen::LowPass(500, kRate), 500.0), std::sqrt(0.5), 0.02);
  EXPECT_LT(gain(soundgen::HighPass(500, kRate), 0.0), 0.01);
  EXPECT_GT(gain(soundgen::HighPass(500, kRate), 8000.0), 0.95);
}

TEST(SoundgenSynth, CircularFilteringLeavesNoSeam) {
  // A loop with a hard edge inside it; filtered round the loop, the wrap is
  // as smooth as any other point, where a single pass would start from rest.
  soundgen::Mono loop(2000, -0.5);
  // The step up in the middle is as large as the step down at the wrap, from 0.5 back to -0.5.
  // After filtering round the loop, the wrap may therefore move no more than the largest step
  // inside.
  std::fill(loop.begin() + 1000, loop.end(), 0.5);
  soundgen::LowPass lp(50, 22050);
  const soundgen::Mono out = soundgen::processCircular(loop, lp);
  double largestStep = 0.0;
  for (std::size_t i = 1; i < out.size(); ++i) largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
  EXPECT_LE(std::fabs(out.front() - out.back()), largestStep + 1e-9);
  EXPECT_GT(std::fabs(out.front()), 0.1) << "should carry on from the end, not from silence";
}

TEST(SoundgenSynth, NoiseIsReproducibleFromItsSeed) {
  soundgen::Rng a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const double x = a.uniform();
    ASSERT_EQ(x, b.uniform());
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    // The third generator is drawn from only until the first difference. Up to then it keeps pace
    // with the others, so values at the same position are compared.
    differs = differs || x != c.uniform();
  }
  EXPECT_TRUE(differs);
}

#ifdef SOUNDGEN_BINARY
// Runs the real tool through the shell, its output captured in `log`.
int run(const std::string& args, const fs::path& log) {
  // The binary and the log are quoted here, while the arguments come quoted from the caller.
  // Errors are redirected after normal output, so both end up in the log.
  const std::string command = std::string("\"") + SOUNDGEN_BINARY + "\" " + args + " > \"" + log.string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  // -1 stands for any end other than a normal exit, so it can't be taken for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SoundSetTest, ToolWritesTheSameFilesAsTheLibrary) {
  const fs::path dir = fs::temp_directory_path() / ("soundgen_test_" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left, so old files can't pass for
  // the tool's output.
  fs::remove_all(dir);
  // The log lies beside the folder and not in it: the shell opens the log before the tool runs,
  // when the folder doesn't exist yet. The tool has to create both levels of the path.
  ASSERT_EQ(run("\"" + (dir / "sounds").string() + "\"", dir.string() + ".log"), 0) << slurp(dir.string() + ".log");
  for (const auto& [name, bytes] : files()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(readFile(dir / "sounds" / (name + ".wav")) == bytes);
  }
  fs::remove_all(dir);
  fs::remove(dir.string() + ".log");
}

TEST(SoundgenTool, ReportsAnOutputFolderItCannotMake) {
  const fs::path base = fs::temp_directory_path() / ("soundgen_bad_" + std::to_string(::getpid()));
  { std::ofstream(base) << "a file, not a folder"; }
  const fs::path log = base.string() + ".log";
  // The parent of the requested folder is a regular file, so the folder can't be created. The
  // message is checked too, since any failure would give a non-zero status.
  EXPECT_NE(run("\"" + (base / "sounds").string() + "\"", log), 0);
  EXPECT_NE(slurp(log).find("cannot create"), std::string::npos) << slurp(log);
  // This run overwrites the log, so the usage text found next can't come from the run before.
  EXPECT_NE(run("", log), 0);
  EXPECT_NE(slurp(log).find("usage"), std::string::npos);
  fs::remove(base);
  fs::remove(log);
}
#endif

}  // namespace
