#include "tools/soundgen/effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace soundgen {

namespace {

constexpr int R = kEffectRate;
// Loudest sample of a one-shot. Dense sounds, and those where the ear is
// keenest, ask for a lower peak so none jumps out louder than the rest.
constexpr double kPeakDb = -3.0;

std::size_t at(double seconds) { return samplesFor(seconds, R); }

using Curve = std::function<double(double)>;

Curve constant(double v) {
  return [v](double) { return v; };
}

Curve glide(double from, double to, double seconds) {
  return [s = Sweep{from, to, seconds}](double t) { return s.at(t); };
}

Curve hit(double attack, double tau) {
  return [=](double t) { return strike(t, attack, tau); };
}

// Every partial voice ends on a short fade so cutting it off never clicks.
Mono sine(double seconds, const Curve& hz, const Curve& amp) {
  Mono m = tone(R, seconds, Wave::Sine, hz, amp);
  fadeEdges(m, R, 0.0, 0.006);
  return m;
}

Mono noiseBurst(Rng& rng, double seconds, const Curve& amp, const Curve& lowHz, const Curve& highHz) {
  Mono m = noise(R, seconds, rng, amp, lowHz, highHz);
  fadeEdges(m, R, 0.0, 0.006);
  return m;
}

// A bubble's resonance climbs as it nears the surface: a short rising blip.
Mono bubble(double hz, double rise, double tau) {
  const double seconds = tau * 6.0;
  return sine(
      seconds, [=](double t) { return hz * std::pow(rise, std::min(t / seconds, 1.0)); }, hit(0.003, tau));
}

// Additive bell: a few slightly stretched partials, the high ones dying first.
Mono bell(double hz, double seconds, double tau) {
  struct Partial {
    double ratio;
    double gain;
    double decay;
  };
  constexpr std::array<Partial, 4> kPartials{
      {{1.0, 1.0, 1.0}, {2.0, 0.35, 0.5}, {3.01, 0.15, 0.25}, {4.17, 0.1, 0.14}}};
  Mono out(at(seconds));
  for (const Partial& p : kPartials) {
    const double f = hz * p.ratio;
    if (f > R * 0.45) continue;  // would fold back as a harsh alias
    mixInto(out, sine(seconds, constant(f), hit(0.002, tau * p.decay)), 0, p.gain);
  }
  return out;
}

void addReverb(Mono& m, double decay, double dampHz, double wet) {
  Reverb room(R, decay, dampHz);
  for (double& x : m) x += wet * room.process(x);
}

void addEcho(Mono& m, double delay, double feedback, double wet) {
  Echo echo(delay, feedback, 5000.0, R);
  for (double& x : m) x += wet * echo.process(x);
}

// Rounds off the loudest transients, sets the level and fades the edges so
// the sound neither clicks in nor out.
Mono finish(Mono m, double seconds, double fadeOut, double peakDb = kPeakDb) {
  m.resize(at(seconds), 0.0);
  normalizePeak(m, -1.5);
  softClip(m);
  normalizePeak(m, peakDb);
  fadeEdges(m, R, 0.002, fadeOut);
  return m;
}

}  // namespace

Mono pop() {
  Rng rng(0x706F70);
  Mono out(at(0.15));
  // The rising blip that makes it sound bubbly rather than like a burst.
  mixInto(out, sine(0.15, glide(380, 1150, 0.045), hit(0.002, 0.03)), 0, 1.0);
  mixInto(out, sine(0.09, glide(700, 1600, 0.03), hit(0.002, 0.02)), at(0.045), 0.5);
  // A soft body under it, and the tiny snap of the skin.
  mixInto(out, sine(0.08, glide(230, 150, 0.05), hit(0.002, 0.022)), 0, 0.4);
  mixInto(out, noiseBurst(rng, 0.02, hit(0.0005, 0.004), constant(3500), constant(800)), 0, 1.2);
  return finish(out, 0.15, 0.015);
}

Mono splashOut() {
  Rng rng(0x73706C6F7574);
  const double len = 0.6;
  Mono out(at(len));
  // Body: a noise burst whose band opens upward, then settles.
  auto opening = [](double t) {
    return t < 0.06 ? Sweep{1500, 5500, 0.06}.at(t) : Sweep{5500, 2200, 0.5}.at(t - 0.06);
  };
  mixInto(out, noiseBurst(rng, len, hit(0.015, 0.13), opening, glide(400, 900, 0.3)), 0, 2.0);
  // A soft whump from below as the water parts.
  mixInto(out, sine(0.15, glide(160, 330, 0.08), hit(0.004, 0.045)), 0, 0.35);
  // Droplets: quick rising chirps scattered through the tail.
  for (int i = 0; i < 8; ++i) {
    const double start = 0.04 + i * 0.045 + rng.range(0.0, 0.03);
    const double hz = rng.range(700, 1500);
    const double tau = rng.range(0.015, 0.028);
    const double gain = rng.range(0.3, 0.55) * (1.0 - i * 0.07);
    mixInto(out, bubble(hz, 1.8, tau), at(start), gain);
  }
  addReverb(out, 0.6, 4000, 0.15);
  return finish(out, len, 0.04, -4.0);
}

Mono splashIn() {
  Rng rng(0x73706C696E);
  const double len = 0.5;
  Mono out(at(len));
  // The plop: a low tone whose pitch jumps up as the cavity closes.
  mixInto(out, sine(0.25, glide(140, 420, 0.07), hit(0.003, 0.05)), 0, 1.0);
  mixInto(out, noiseBurst(rng, len, hit(0.01, 0.1), glide(1800, 700, 0.3), constant(150)), 0, 1.6);
  for (int i = 0; i < 5; ++i) {
    const double start = 0.08 + i * 0.06 + rng.range(0.0, 0.03);
    const double hz = rng.range(300, 650);
    const double tau = rng.range(0.018, 0.03);
    mixInto(out, bubble(hz, 1.5, tau), at(start), rng.range(0.25, 0.4));
  }
  addReverb(out, 0.5, 2500, 0.12);
  return finish(out, len, 0.04);
}

Mono jump() {
  Rng rng(0x6A756D70);
  const double len = 0.35;
  Mono out(at(len));
  // The spring: a rising glide with a wobble that dies away.
  auto springHz = [](double t) {
    return Sweep{200, 540, 0.22}.at(t) * (1.0 + 0.06 * std::sin(2.0 * kPi * 14.0 * t) * std::exp(-t / 0.15));
  };
  Mono springTri = tone(R, len, Wave::Triangle, springHz, hit(0.01, 0.12));
  Mono springSine = tone(R, len, Wave::Sine, springHz, hit(0.01, 0.12));
  mixInto(out, springTri, 0, 0.6);
  mixInto(out, springSine, 0, 0.5);
  // Air rushing past.
  auto swell = [](double t) {
    const double s = std::sin(kPi * std::clamp(t / 0.3, 0.0, 1.0));
    return s * s;
  };
  mixInto(out, noiseBurst(rng, 0.3, swell, glide(800, 3500, 0.3), glide(300, 900, 0.3)), 0, 0.9);
  return finish(out, len, 0.03, -6.0);
}

namespace {

// Chiptune brass: a narrow pulse plus a saw through a filter that opens with
// the envelope ("bwah"), and a little late vibrato on held notes.
Mono brass(double midi, double gate, double release) {
  const double hz = noteHz(midi);
  const Adsr env{0.02, 0.1, 0.7, release};
  Mono out(at(gate + env.release + 0.01));
  Oscillator pulse(Wave::Square, R, 0.0, 0.3);
  Oscillator saw(Wave::Saw, R, 0.25);
  std::array<LowPass, 2> filters{LowPass(hz, R), LowPass(hz, R)};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / R;
    const double vibrato = 0.005 * std::sin(2.0 * kPi * 5.5 * t) * std::clamp((t - 0.15) / 0.2, 0.0, 1.0);
    const double f = hz * (1.0 + vibrato);
    const double level = env.level(t, gate);
    double x = 0.55 * pulse.next(f) + 0.45 * saw.next(f);
    for (LowPass& lp : filters) {
      lp.setCutoff(hz * (1.5 + 5.0 * level));
      x = lp.process(x);
    }
    out[i] = x * level;
  }
  return out;
}

Mono softBass(double midi, double gate) {
  const Adsr env{0.01, 0.1, 0.6, 0.1};
  const double hz = noteHz(midi);
  return tone(R, gate + env.release + 0.01, Wave::Triangle, constant(hz),
              [env, gate](double t) { return env.level(t, gate); });
}

}  // namespace

Mono fanfare() {
  Rng rng(0x66616E66617265);
  const double len = 2.5;
  Mono out(at(len));
  struct Note {
    double start;
    double gate;
    int midi;
    double gain;
    double release = 0.08;
  };
  // Triplet pickup on G, land on C, run up the C major arpeggio to a held top C.
  constexpr std::array<Note, 14> kBrass{{
      {0.00, 0.09, 67, 0.8},
      {0.13, 0.09, 67, 0.8},
      {0.26, 0.09, 67, 0.85},
      {0.39, 0.28, 72, 1.0},
      {0.39, 0.28, 64, 0.35},
      {0.39, 0.28, 67, 0.35},
      {0.72, 0.10, 67, 0.8},
      {0.86, 0.10, 72, 0.85},
      {1.00, 0.10, 76, 0.9},
      {1.14, 0.10, 79, 0.95},
      // The last chord dies away rather than stopping.
      {1.30, 0.85, 84, 1.0, 0.3},
      {1.30, 0.85, 79, 0.4, 0.3},
      {1.30, 0.85, 76, 0.4, 0.3},
      {1.30, 0.85, 72, 0.35, 0.3},
  }};
  for (const Note& n : kBrass) mixInto(out, brass(n.midi, n.gate, n.release), at(n.start), n.gain * 0.5);
  constexpr std::array<Note, 4> kBass{{
      {0.39, 0.28, 48, 0.5},
      {0.72, 0.10, 43, 0.4},
      {1.00, 0.10, 43, 0.4},
      {1.30, 0.85, 48, 0.5},
  }};
  for (const Note& n : kBass) mixInto(out, softBass(n.midi, n.gate), at(n.start), n.gain);
  // Soft timpani on the two downbeats, a shimmer of cymbal on the last.
  for (double start : {0.39, 1.30}) {
    mixInto(out, sine(0.5, glide(110, 70, 0.1), hit(0.003, 0.18)), at(start), 0.45);
  }
  mixInto(out, noiseBurst(rng, 1.15, hit(0.005, 0.28), constant(10000), constant(5000)), at(1.30), 0.25);
  // A chiptune sparkle running up over the held chord.
  constexpr std::array<int, 4> kSparkle{84, 88, 91, 96};
  for (std::size_t i = 0; i < kSparkle.size(); ++i) {
    mixInto(out, bell(noteHz(kSparkle[i]), 0.5, 0.12), at(1.36 + 0.06 * i), 0.12);
  }
  addReverb(out, 1.0, 4500, 0.18);
  return finish(out, len, 0.2);
}

Mono done() {
  const double len = 1.2;
  Mono out(at(len));
  // "Ta": G over E; "da": a ringing C with a warm C below.
  mixInto(out, bell(noteHz(79), 0.6, 0.3), 0, 0.7);
  mixInto(out, bell(noteHz(76), 0.6, 0.3), 0, 0.3);
  mixInto(out, bell(noteHz(84), 1.0, 0.5), at(0.15), 1.0);
  mixInto(out, bell(noteHz(72), 1.0, 0.6), at(0.15), 0.4);
  // Sparkle arpeggio rising out of it.
  constexpr std::array<int, 4> kSparkle{88, 91, 96, 100};
  for (std::size_t i = 0; i < kSparkle.size(); ++i) {
    mixInto(out, bell(noteHz(kSparkle[i]), 0.6, 0.18), at(0.33 + 0.07 * i), 0.35 - 0.03 * i);
  }
  addEcho(out, 0.11, 0.3, 0.2);
  addReverb(out, 1.0, 5000, 0.15);
  return finish(out, len, 0.15, -4.5);
}

Mono click() {
  Rng rng(0x636C69636B);
  const double len = 0.08;
  Mono out(at(len));
  mixInto(out, sine(len, glide(1400, 900, 0.012), hit(0.0015, 0.012)), 0, 1.0);
  mixInto(out, sine(len, constant(520), hit(0.002, 0.01)), 0, 0.35);
  mixInto(out, noiseBurst(rng, 0.01, hit(0.0003, 0.0015), constant(4000), constant(1000)), 0, 0.4);
  return finish(out, len, 0.01);
}

namespace {

// A rounded hum: mostly triangle, with a filtered square for some body.
Mono hum(const Curve& hz, double gate) {
  const Adsr env{0.012, 0.04, 0.8, 0.035};
  Mono out(at(gate + env.release + 0.005));
  Oscillator tri(Wave::Triangle, R);
  Oscillator square(Wave::Square, R);
  LowPass soften(700, R);
  // Rounds off the triangle's upper harmonics too: a hum, not a buzzer.
  std::array<LowPass, 2> round{LowPass(1400, R), LowPass(1400, R)};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / R;
    const double f = hz(t);
    double x = tri.next(f) + 0.35 * soften.process(square.next(f));
    for (LowPass& lp : round) x = lp.process(x);
    out[i] = x * env.level(t, gate);
  }
  return out;
}

}  // namespace

Mono buzz() {
  const double len = 0.3;
  Mono out(at(len));
  // "Nuh-uh": two short low hums, the second a step lower and falling.
  mixInto(out, hum(glide(240, 228, 0.11), 0.1), 0, 1.0);
  mixInto(out, hum(glide(185, 170, 0.13), 0.11), at(0.15), 1.0);
  return finish(out, len, 0.02, -5.5);
}

Mono star() {
  Rng rng(0x73746172);
  const double len = 0.4;
  Mono out(at(len));
  mixInto(out, bell(noteHz(88), 0.4, 0.14), 0, 0.8);
  mixInto(out, bell(noteHz(95), 0.34, 0.12), at(0.06), 0.7);
  mixInto(out, bell(noteHz(100), 0.28, 0.08), at(0.12), 0.35);
  mixInto(out, noiseBurst(rng, 0.15, hit(0.002, 0.03), constant(10000), constant(6000)), 0, 0.4);
  addEcho(out, 0.075, 0.35, 0.3);
  return finish(out, len, 0.06, -6.0);
}

Mono whoosh() {
  Rng rng(0x77686F6F7368);
  const double len = 0.4;
  constexpr double kPeakAt = 0.17;
  // The band rises as the thing approaches and falls as it passes.
  auto centre = [=](double t) {
    return t < kPeakAt ? Sweep{450, 2400, kPeakAt}.at(t) : Sweep{2400, 1100, len - kPeakAt}.at(t - kPeakAt);
  };
  auto swell = [=](double t) {
    if (t < kPeakAt) return 0.5 - 0.5 * std::cos(kPi * t / kPeakAt);
    return 0.5 + 0.5 * std::cos(kPi * std::min((t - kPeakAt) / (len - kPeakAt), 1.0));
  };
  Mono out = noiseBurst(
      rng, len, swell, [&](double t) { return centre(t) * 1.7; }, [&](double t) { return centre(t) * 0.55; });
  return finish(out, len, 0.02, -6.0);
}

Mono unlock() {
  Rng rng(0x756E6C6F636B);
  const double len = 0.6;
  Mono out(at(len));
  // C major pentatonic over two octaves, rising fast.
  constexpr std::array<int, 9> kRun{72, 76, 79, 81, 84, 88, 91, 93, 96};
  for (std::size_t i = 0; i < kRun.size(); ++i) {
    const double start = 0.042 * i;
    mixInto(out, bell(noteHz(kRun[i]), len - start, 0.16), at(start), 0.5 - 0.02 * i);
  }
  // A glassy glide and a breath of high air underneath.
  auto glideAmp = [](double t) {
    const double s = std::sin(kPi * std::clamp(t / 0.5, 0.0, 1.0));
    return s * s * (1.0 + 0.3 * std::sin(2.0 * kPi * 18.0 * t));
  };
  mixInto(out, sine(0.5, glide(523, 2093, 0.42), glideAmp), 0, 0.15);
  auto airAmp = [](double t) { return t < 0.35 ? 0.5 - 0.5 * std::cos(kPi * t / 0.35) : std::exp(-(t - 0.35) / 0.08); };
  mixInto(out, noiseBurst(rng, len, airAmp, constant(10000), constant(5000)), 0, 0.25);
  addReverb(out, 1.2, 5000, 0.25);
  return finish(out, len, 0.1);
}

namespace {

// Turns a loop so it begins where it is quietest and nearest zero: the loop
// stays seamless and starting it cold doesn't tick.
void startAtQuietPoint(Mono& loop) {
  const std::size_t n = loop.size();
  if (n < 2) return;
  const std::size_t window = at(0.005);
  Mono energy(n);
  double running = 0.0;
  for (std::size_t i = 0; i < window; ++i) running += std::fabs(loop[i]);
  for (std::size_t k = 0; k < n; ++k) {
    energy[k] = running;
    running += std::fabs(loop[(k + window) % n]) - std::fabs(loop[k]);
  }
  std::size_t best = 0;
  double bestScore = 1e300;
  for (std::size_t k = 0; k < n; ++k) {
    const double prev = loop[(k + n - 1) % n];
    const double score = std::fabs(prev) + std::fabs(loop[k]) + energy[k] / window;
    if (score < bestScore) {
      bestScore = score;
      best = k;
    }
  }
  std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(best), loop.end());
}

}  // namespace

Mono bubbles() {
  Rng rng(0x627562626C6573);
  const double len = 1.0;
  Mono out(at(len));
  // One bubble per slot, jittered inside it, so they never clump; tails that
  // run past the end land at the start.
  constexpr int kCount = 14;
  const double slot = len / kCount;
  for (int i = 0; i < kCount; ++i) {
    const double start = i * slot + rng.range(0.0, slot * 0.7);
    const double hz = rng.range(320, 1000);
    const double rise = rng.range(1.25, 1.7);
    const double tau = rng.range(0.012, 0.03);
    mixIntoWrapped(out, bubble(hz, rise, tau), at(start), rng.range(0.35, 1.0));
  }
  // A low murmur of water, swelling once per loop.
  Mono murmur(out.size());
  for (double& x : murmur) x = rng.bipolar();
  for (int stage = 0; stage < 2; ++stage) {
    LowPass lp(260, R);
    murmur = processCircular(murmur, lp);
  }
  for (std::size_t i = 0; i < murmur.size(); ++i) {
    const double t = static_cast<double>(i) / R;
    out[i] += murmur[i] * 1.2 * (0.7 + 0.3 * std::sin(2.0 * kPi * t / len));
  }
  Reverb room(R, 0.6, 3000);
  const Mono wet = processCircular(out, room);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] += 0.2 * wet[i];
  // A bed under play, so quieter than the one-shots.
  normalizePeak(out, -1.5);
  softClip(out);
  normalizePeak(out, -6.0);
  startAtQuietPoint(out);
  return out;
}

}  // namespace soundgen
