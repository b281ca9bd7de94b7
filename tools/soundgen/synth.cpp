/*
 * Renders voices sample by sample as doubles and combines them into buffers. tone and noise drive
 * stateful sources and filters from functions of time in seconds, the mixing functions add the
 * results at sample offsets, and passes such as softClip, normalizePeak and fadeEdges then rework
 * a whole buffer in place. Oscillators, filters, echoes, reverbs and Rng carry state from call to
 * call, so the order of calls shapes the result and each channel needs its own filter instance.
 * Envelopes and sweeps keep no state and can be read at any time.
 */
#include "tools/soundgen/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace soundgen {

// Zero maps to itself under the shifts and xors in next(), so a zero seed would give zeros forever
// and is swapped for a nonzero constant.
Rng::Rng(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}

std::uint32_t Rng::next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

// Dividing by 2^32 keeps even the largest draw, 4294967295, just below 1.
double Rng::uniform() { return next() / 4294967296.0; }

double Rng::bipolar() { return uniform() * 2.0 - 1.0; }

double Rng::range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

// Rounds to the nearest sample, so 0.02 s at 44100 gives 882. Negative times give 0 instead of
// wrapping to a huge unsigned count.
std::size_t samplesFor(double seconds, int rate) {
  return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::lround(seconds * rate));
}

double noteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

namespace {

// Smooths the step of a naive waveform across one sample; `t` is the phase
// since the step, `dt` the phase increment per sample.
double polyBlep(double t, double dt) {
  // Runs from -1 at the step to 0 one sample later, so a saw at phase 0 comes out as -1 + 1 = 0,
  // the middle of its jump. With dt at 0 neither branch is taken, which avoids the division.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

Oscillator::Oscillator(Wave wave, int rate, double phase, double pulseWidth)
    : wave_(wave), rate_(rate), phase_(phase - std::floor(phase)), pulseWidth_(std::clamp(pulseWidth, 0.05, 0.95)) {}

double Oscillator::next(double hz) {
  const double dt = std::clamp(hz / rate_, 0.0, 0.5);
  const double p = phase_;
  double v = 0.0;
  switch (wave_) {
    case Wave::Sine:
      v = std::sin(2.0 * kPi * p);
      break;
    case Wave::Triangle:
      // Harmonics fall as 1/n², so aliasing stays far below hearing.
      v = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
      break;
    case Wave::Square: {
      v = p < pulseWidth_ ? 1.0 : -1.0;
      v += polyBlep(p, dt);
      // Phase counted from the falling edge. With a width of 0.25, p = 0.25 gives 1.0 and wraps to
      // 0, while p = 0.2 gives 0.95, just before the edge.
      const double fall = p + (1.0 - pulseWidth_);
      v -= polyBlep(fall - std::floor(fall), dt);
      // The mean of the pulse is 2w - 1, so a width of 0.25 is lifted by 0.5 and swings between
      // 1.5 and -0.5, beyond full scale.
      v -= 2.0 * pulseWidth_ - 1.0;  // a narrow pulse would otherwise carry DC
      break;
    }
    case Wave::Saw:
      v = 2.0 * p - 1.0 - polyBlep(p, dt);
      break;
  }
  phase_ += dt;
  phase_ -= std::floor(phase_);
  return v;
}

double Adsr::level(double t, double gate) const {
  // The strict comparisons let a zero attack or decay skip its stage without dividing by zero.
  auto held = [this](double u) {
    if (u < attack) return u / attack;
    u -= attack;
    if (u < decay) return 1.0 - (1.0 - sustain) * (u / decay);
    return sustain;
  };
  if (t < 0.0) return 0.0;
  if (t < gate) return held(t);
  if (release <= 0.0) return 0.0;
  // The release falls from whatever level the gate closed on, so a note cut halfway through its
  // attack fades from 0.5 without a jump.
  const double fall = 1.0 - (t - gate) / release;
  return fall > 0.0 ? held(gate) * fall : 0.0;
}

double strike(double t, double attack, double tau) {
  if (t < 0.0) return 0.0;
  // Reaches 1 at t = attack, exactly where the exponential begins.
  if (t < attack) return 0.5 - 0.5 * std::cos(kPi * t / attack);
  return std::exp(-(t - attack) / tau);
}

double Sweep::at(double t) const {
  if (seconds <= 0.0 || t >= seconds) return to;
  if (t <= 0.0) return from;
  // Equal times cover equal musical intervals: 200 to 800 Hz over 1 s passes 400 Hz at 0.5 s. Both
  // ends must be nonzero and of the same sign.
  return from * std::pow(to / from, t / seconds);
}

LowPass::LowPass(double cutoffHz, int rate) : rate_(rate) { setCutoff(cutoffHz); }

void LowPass::setCutoff(double hz) {
  // Staying below half the rate keeps the tangent's argument under pi/2, where it would blow up.
  hz = std::clamp(hz, 1.0, rate_ * 0.49);
  // Bilinear (trapezoidal) one-pole: exact at the cutoff and truly silent at
  // Nyquist, so filtered noise loses its hiss.
  const double g = std::tan(kPi * hz / rate_);
  coeff_ = g / (1.0 + g);
}

double LowPass::process(double x) {
  // The state moves by 2v in total, the output by v. Changing the cutoff leaves the state alone,
  // so it can be swept on every sample.
  const double v = (x - state_) * coeff_;
  const double y = v + state_;
  state_ = y + v;
  return y;
}

HighPass::HighPass(double cutoffHz, int rate) : low_(cutoffHz, rate) {}

void HighPass::setCutoff(double hz) { low_.setCutoff(hz); }

double HighPass::process(double x) { return x - low_.process(x); }

Echo::Echo(double delaySeconds, double feedback, double dampHz, int rate)
    : line_(std::max<std::size_t>(1, samplesFor(delaySeconds, rate)), 0.0), feedback_(feedback), damp_(dampHz, rate) {}

double Echo::process(double x) {
  // Reading before writing returns what was stored exactly one line length ago. The input is
  // stored undamped, so the first echo is full and each later repeat is duller.
  const double out = line_[pos_];
  line_[pos_] = x + damp_.process(out) * feedback_;
  pos_ = (pos_ + 1) % line_.size();
  return out;
}

Reverb::Reverb(int rate, double decay, double dampHz, int variant) {
  // Mutually prime-ish lengths in milliseconds so the echoes don't line up
  // into a metallic ring.
  constexpr std::array<double, 6> kCombMs{25.31, 26.93, 28.97, 30.75, 32.24, 33.81};
  constexpr std::array<double, 2> kAllPassMs{5.03, 1.71};
  const double spread = 0.37 * variant;
  auto line = [rate](double ms) {
    return std::vector<double>(std::max<std::size_t>(1, samplesFor(ms / 1000.0, rate)));
  };
  for (double ms : kCombMs) combs_.push_back(Comb{line(ms + spread), 0, LowPass(dampHz, rate)});
  for (double ms : kAllPassMs) allPasses_.push_back(AllPass{line(ms + spread * 0.3), 0});
  // Feedback that makes a comb of average length fall 60 dB in `decay` s.
  constexpr double kMeanCombSeconds = 0.0297;
  // A decay of 0.5 s gives 10^-0.178, about 0.66 per pass, and some 17 passes fit in that time.
  // The floor of 0.05 keeps a zero decay from dividing by zero.
  feedback_ = std::pow(10.0, -3.0 * kMeanCombSeconds / std::max(decay, 0.05));
}

double Reverb::process(double x) {
  const double in = x * 0.2;
  double sum = 0.0;
  for (Comb& c : combs_) {
    const double y = c.line[c.pos];
    c.line[c.pos] = in + c.damp.process(y) * feedback_;
    c.pos = (c.pos + 1) % c.line.size();
    sum += y;
  }
  constexpr double g = 0.5;
  for (AllPass& a : allPasses_) {
    const double delayed = a.line[a.pos];
    // The same g is used here and in the output below; that match keeps the gain equal at all
    // frequencies while smearing the echoes in time.
    const double w = sum + g * delayed;
    a.line[a.pos] = w;
    a.pos = (a.pos + 1) % a.line.size();
    sum = delayed - g * w;
  }
  return sum;
}

Mono tone(int rate, double seconds, Wave wave, const std::function<double(double)>& hz,
          const std::function<double(double)>& amp, double phase) {
  Mono out(samplesFor(seconds, rate));
  Oscillator osc(wave, rate, phase);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    out[i] = osc.next(hz(t)) * amp(t);
  }
  return out;
}

Mono noise(int rate, double seconds, Rng& rng, const std::function<double(double)>& amp,
           const std::function<double(double)>& lowPassHz, const std::function<double(double)>& highPassHz) {
  Mono out(samplesFor(seconds, rate));
  // These starting cutoffs are replaced before the first sample is filtered. The filters start
  // silent on each call, but rng carries on, so successive calls draw different noise.
  std::array<LowPass, 2> lows{LowPass(lowPassHz(0.0), rate), LowPass(lowPassHz(0.0), rate)};
  std::array<HighPass, 2> highs{HighPass(highPassHz(0.0), rate), HighPass(highPassHz(0.0), rate)};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double lowHz = lowPassHz(t);
    const double highHz = highPassHz(t);
    double x = rng.bipolar();
    for (LowPass& f : lows) {
      f.setCutoff(lowHz);
      x = f.process(x);
    }
    for (HighPass& f : highs) {
      f.setCutoff(highHz);
      x = f.process(x);
    }
    out[i] = x * amp(t);
  }
  return out;
}

void mixInto(Mono& dst, const Mono& src, std::size_t offset, double gain) {
  if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0);
  for (std::size_t i = 0; i < src.size(); ++i) dst[offset + i] += src[i] * gain;
}

void mixIntoWrapped(Mono& dst, const Mono& src, std::size_t offset, double gain) {
  if (dst.empty()) return;
  // A tail longer than the loop folds round as often as needed: in a loop of 10, four samples at
  // offset 8 land on 8, 9, 0 and 1.
  for (std::size_t i = 0; i < src.size(); ++i) dst[(offset + i) % dst.size()] += src[i] * gain;
}

void panIntoWrapped(Stereo& dst, const Mono& src, std::size_t offset, double gain, double pan) {
  // Centre gives pi/4 and about 0.707 on each side, so the squared gains sum to 1 at any pan.
  const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
  mixIntoWrapped(dst.left, src, offset, gain * std::cos(angle));
  mixIntoWrapped(dst.right, src, offset, gain * std::sin(angle));
}

void startNearZero(Stereo& loop, std::size_t searchFrames) {
  const std::size_t n = std::min(loop.left.size(), loop.right.size());
  if (n == 0) return;
  std::size_t best = 0;
  // Frame 0 is the first candidate and only a strictly lower level beats it, so a loop already
  // starting on silence is not rotated.
  double bestLevel = std::fabs(loop.left[0]) + std::fabs(loop.right[0]);
  for (std::size_t k = n - std::min(n, searchFrames); k < n; ++k) {
    const double level = std::fabs(loop.left[k]) + std::fabs(loop.right[k]);
    if (level < bestLevel) {
      bestLevel = level;
      best = k;
    }
  }
  // Both channels turn by the same amount to stay in step; with n = 10 and best = 8 the order
  // becomes 8, 9, 0 to 7.
  for (Mono* channel : {&loop.left, &loop.right}) {
    std::rotate(channel->begin(), channel->begin() + static_cast<std::ptrdiff_t>(best),
                channel->begin() + static_cast<std::ptrdiff_t>(n));
  }
}

double softClip(double x) {
  constexpr double kKnee = 0.6;
  const double a = std::fabs(x);
  if (a <= kKnee) return x;
  // The curve leaves the knee with slope 1, so there is no kink; an input of 1.0 comes out near
  // 0.905.
  const double shaped = kKnee + (1.0 - kKnee) * std::tanh((a - kKnee) / (1.0 - kKnee));
  return x < 0.0 ? -shaped : shaped;
}

void softClip(Mono& buffer) {
  for (double& x : buffer) x = softClip(x);
}

double peak(const Mono& buffer) {
  double p = 0.0;
  for (double x : buffer) p = std::max(p, std::fabs(x));
  return p;
}

void scale(Mono& buffer, double gain) {
  for (double& x : buffer) x *= gain;
}

void normalizePeak(Mono& buffer, double peakDb) {
  const double p = peak(buffer);
  if (p > 0.0) scale(buffer, dbToGain(peakDb) / p);
}

void fadeEdges(Mono& buffer, int rate, double inSeconds, double outSeconds) {
  const std::size_t n = buffer.size();
  // Fades are cut to the buffer's length, so in a short sound they may overlap and multiply.
  const std::size_t fadeIn = std::min(n, samplesFor(inSeconds, rate));
  const std::size_t fadeOut = std::min(n, samplesFor(outSeconds, rate));
  for (std::size_t i = 0; i < fadeIn; ++i) {
    buffer[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / fadeIn);
  }
  for (std::size_t j = 0; j < fadeOut; ++j) {
    buffer[n - 1 - j] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(j) / fadeOut);
  }
}

}  // namespace soundgen
