#pragma once
// Small building blocks for synthesising the game's sounds: oscillators,
// envelopes, sweeps, one-pole filters, echo and reverb, mixing. Everything is
// deterministic (own noise generator, no clocks) so a build always cooks the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace soundgen {

inline constexpr double kPi = 3.14159265358979323846;

using Mono = std::vector<double>;

struct Stereo {
  Mono left;
  Mono right;
};

/// xorshift64*: our own so results never depend on a standard library's
/// distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);
  std::uint32_t next();
  double uniform();  ///< [0, 1)
  double bipolar();  ///< [-1, 1)
  double range(double lo, double hi);

 private:
  std::uint64_t state_;
};

std::size_t samplesFor(double seconds, int rate);
double noteHz(double midi);  ///< 69 is A4 = 440 Hz
double dbToGain(double db);

enum class Wave { Sine, Triangle, Square, Saw };

/// Phase-accumulating oscillator. Square and saw are band-limited (PolyBLEP)
/// so bright notes don't alias into harsh whistles.
class Oscillator {
 public:
  explicit Oscillator(Wave wave, int rate, double phase = 0.0, double pulseWidth = 0.5);
  double next(double hz);

 private:
  Wave wave_;
  double rate_;
  double phase_;
  double pulseWidth_;
};

/// Classic ADSR over a gate; the release starts when the gate closes.
struct Adsr {
  double attack;
  double decay;
  double sustain;
  double release;
  double level(double t, double gate) const;
};

/// Percussive envelope: a raised-cosine attack, then an exponential decay
/// with time constant `tau`.
double strike(double t, double attack, double tau);

/// Exponential glide from `from` to `to` Hz over `seconds`, then holds.
struct Sweep {
  double from;
  double to;
  double seconds;
  double at(double t) const;
};

class LowPass {
 public:
  LowPass(double cutoffHz, int rate);
  void setCutoff(double hz);
  double process(double x);

 private:
  double rate_;
  double coeff_ = 0.0;
  double state_ = 0.0;
};

class HighPass {
 public:
  HighPass(double cutoffHz, int rate);
  void setCutoff(double hz);
  double process(double x);

 private:
  LowPass low_;
};

/// Feedback delay; returns only the echoes so callers choose the wet level.
class Echo {
 public:
  Echo(double delaySeconds, double feedback, double dampHz, int rate);
  double process(double x);

 private:
  std::vector<double> line_;
  std::size_t pos_ = 0;
  double feedback_;
  LowPass damp_;
};

/// Small room: parallel damped combs into series all-passes. `variant`
/// detunes the delay lengths so left and right reverbs differ.
class Reverb {
 public:
  Reverb(int rate, double decay, double dampHz, int variant = 0);
  double process(double x);  ///< wet signal only

 private:
  struct Comb {
    std::vector<double> line;
    std::size_t pos = 0;
    LowPass damp;
  };
  struct AllPass {
    std::vector<double> line;
    std::size_t pos = 0;
  };
  std::vector<Comb> combs_;
  std::vector<AllPass> allPasses_;
  double feedback_ = 0.0;
};

/// Renders one voice: `hz(t)` and `amp(t)` are read once per sample.
Mono tone(int rate, double seconds, Wave wave, const std::function<double(double)>& hz,
          const std::function<double(double)>& amp, double phase = 0.0);

/// White noise shaped by `amp(t)` and kept between `highPassHz(t)` and
/// `lowPassHz(t)`, two poles on each side.
Mono noise(int rate, double seconds, Rng& rng, const std::function<double(double)>& amp,
           const std::function<double(double)>& lowPassHz, const std::function<double(double)>& highPassHz);

/// Adds `src * gain` into `dst` from `offset` on, growing `dst` if needed.
void mixInto(Mono& dst, const Mono& src, std::size_t offset, double gain = 1.0);
/// Same, but wraps past the end back to the start: for seamless loops.
void mixIntoWrapped(Mono& dst, const Mono& src, std::size_t offset, double gain = 1.0);
/// Equal-power pan, -1 left … +1 right, wrapping like mixIntoWrapped.
void panIntoWrapped(Stereo& dst, const Mono& src, std::size_t offset, double gain, double pan);

/// Runs a filter over a loop twice and keeps the second pass, so the
/// filter's state at the start equals its state at the end: no seam.
template <class Filter>
Mono processCircular(const Mono& in, Filter& filter) {
  Mono out(in.size());
  for (double x : in) filter.process(x);
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = filter.process(in[i]);
  return out;
}

/// Turns a loop so it starts at the frame nearest zero among its last
/// `searchFrames`: the loop is unchanged, but playing it cold no longer
/// starts on a step.
void startNearZero(Stereo& loop, std::size_t searchFrames);

/// Linear up to a knee, then rounds off towards ±1 (never reaching it).
double softClip(double x);
void softClip(Mono& buffer);
double peak(const Mono& buffer);
void scale(Mono& buffer, double gain);
/// Scales so the loudest sample sits at `peakDb` dBFS; silence stays silence.
void normalizePeak(Mono& buffer, double peakDb);
/// Raised-cosine fades so a sound starts and ends at exactly zero.
void fadeEdges(Mono& buffer, int rate, double inSeconds, double outSeconds);

}  // namespace soundgen
