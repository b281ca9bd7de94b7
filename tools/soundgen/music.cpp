/*
 * Renders a stereo music loop from tables of notes and chords. The melody, chord, bass and drum
 * passes each synthesize single voices and add them to shared buses at positions counted in
 * eighths, and what rings past the end wraps to the start. Reverb and a low cut then run round the
 * loop, and the level is set last. The passes that vary their voices share one random generator,
 * so adding or reordering voices changes the random values of those that follow.
 */
#include "tools/soundgen/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace soundgen {

namespace {

constexpr int R = kMusicRate;
constexpr double kBeat = 60.0 / kMusicBpm;
constexpr double kEighth = kBeat / 2.0;
constexpr int kEighthsPerBar = 8;
constexpr int kLoopEighths = kMusicBars * kEighthsPerBar;

// "C4" is 60; a bad name fails the build, not the run.
consteval int note(std::string_view name) {
  // Semitones above C for the letters A to G. Octaves are numbered from C, so A is 9 and C is 0.
  constexpr std::array<int, 7> kFromA{9, 11, 0, 2, 4, 5, 7};
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw "note name must start with A-G";
  int semitone = kFromA[static_cast<std::size_t>(name[0] - 'A')];
  std::size_t i = 1;
  if (name[i] == '#') {
    ++semitone;
    ++i;
  } else if (name[i] == 'b') {
    --semitone;
    ++i;
  }
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') throw "note needs one octave digit";
  // "A3" gives 12 * 4 + 9 = 57.
  return 12 * (name[i] - '0' + 1) + semitone;
}

struct Chord {
  // The root in the bass octave. addChords also compares it to tell chords apart, so two different
  // neighbouring chords must not share it.
  int bass;
  std::array<int, 3> tones;
};

constexpr Chord kC{note("C3"), {note("C4"), note("E4"), note("G4")}};
constexpr Chord kAm{note("A2"), {note("A3"), note("C4"), note("E4")}};
constexpr Chord kF{note("F2"), {note("A3"), note("C4"), note("F4")}};
constexpr Chord kG{note("G2"), {note("G3"), note("B3"), note("D4")}};

// One chord per half bar: | C | Am | F | G | C | Am | F G | C | F | G |
constexpr std::array<Chord, kMusicBars * 2> kHalfBars{kC,  kC,  kAm, kAm, kF, kF, kG, kG, kC, kC,
                                                      kAm, kAm, kF,  kG,  kC, kC, kF, kF, kG, kG};

// Four eighths make a half bar: eighth 52 is entry 13, the G in the second half of bar 7. The
// modulo lets a position past the end read the opening chords.
const Chord& chordAt(int eighth) { return kHalfBars[static_cast<std::size_t>((eighth % kLoopEighths) / 4)]; }

struct Step {
  int midi;  // kRest for silence
  // Time until the next step starts, not how long the note sounds: the marimba rings on by its own
  // decay.
  int eighths;
};
constexpr int kRest = -1;

constexpr std::array<Step, 64> kMelody{{
    // 1 C
    {note("E5"), 1},
    {note("G5"), 1},
    {note("C6"), 2},
    {note("B5"), 1},
    {note("A5"), 1},
    {note("G5"), 2},
    // 2 Am
    {note("A5"), 1},
    {note("C6"), 1},
    {note("E6"), 2},
    {note("D6"), 1},
    {note("C6"), 1},
    {note("A5"), 2},
    // 3 F
    {note("F5"), 1},
    {note("A5"), 1},
    {note("C6"), 1},
    {note("A5"), 1},
    {note("G5"), 1},
    {note("F5"), 1},
    {note("E5"), 1},
    {note("F5"), 1},
    // 4 G
    {note("G5"), 2},
    {note("D5"), 1},
    {note("G5"), 1},
    {note("B5"), 2},
    {kRest, 2},
    // 5 C
    {note("E5"), 1},
    {note("G5"), 1},
    {note("C6"), 2},
    {note("B5"), 1},
    {note("A5"), 1},
    {note("G5"), 2},
    // 6 Am
    {note("A5"), 1},
    {note("C6"), 1},
    {note("E6"), 2},
    {note("G6"), 1},
    {note("E6"), 1},
    {note("C6"), 2},
    // 7 F G
    {note("F5"), 1},
    {note("A5"), 1},
    {note("C6"), 2},
    {note("B5"), 1},
    {note("D6"), 1},
    {note("G5"), 2},
    // 8 C
    {note("C6"), 3},
    {note("G5"), 1},
    {note("E5"), 1},
    {note("G5"), 1},
    {note("C6"), 2},
    // 9 F
    {note("A5"), 1},
    {kRest, 1},
    {note("A5"), 1},
    {note("C6"), 1},
    {note("F6"), 2},
    {note("E6"), 1},
    {note("D6"), 1},
    // 10 G, walking down to the E that starts the loop again
    {note("D6"), 1},
    {kRest, 1},
    {note("B5"), 1},
    {note("D6"), 1},
    {note("G5"), 2},
    {note("F5"), 1},
    {note("D5"), 1},
}};

constexpr int melodyLength() {
  int total = 0;
  for (const Step& s : kMelody) total += s.eighths;
  return total;
}
static_assert(melodyLength() == kLoopEighths, "the melody must fill the loop exactly");

// Fractions are allowed, as the shaker plays on half eighths. Each position is computed from the
// start of the loop, so rounding does not add up from note to note.
std::size_t eighthToSample(double eighth) { return samplesFor(eighth * kEighth, R); }

// Fades only the end, leaving the attack sharp.
Mono faded(Mono m, double outSeconds) {
  fadeEdges(m, R, 0.0, outSeconds);
  return m;
}

// Struck bar: a fundamental plus the tuned overtones two octaves and a bit
// over three octaves up, which die much faster; lower bars ring longer.
Mono marimba(double hz, Rng& rng) {
  // At 523.25 Hz this is 0.32 s, an octave lower about 0.39 s and an octave higher about 0.26 s.
  const double tau = 0.32 * std::pow(523.25 / hz, 0.3);
  // At 523.25 Hz six decay times would be 1.92 s, so the cap gives 1.2 s. It applies to all notes
  // below roughly 2500 Hz, and the closing fade hides the cut.
  const double seconds = std::min(1.2, tau * 6.0);
  struct Partial {
    double ratio;
    double gain;
    double decay;
  };
  constexpr std::array<Partial, 3> kPartials{{{1.0, 1.0, 1.0}, {4.0, 0.22, 0.22}, {9.9, 0.05, 0.07}}};
  Mono out(samplesFor(seconds, R));
  for (const Partial& p : kPartials) {
    const double f = hz * p.ratio;
    // Near half the sample rate a partial would fold back as a false lower tone, so it is left
    // out.
    if (f > R * 0.45) continue;
    const double partTau = tau * p.decay;
    mixInto(out,
            tone(
                R, seconds, Wave::Sine, [f](double) { return f; },
                [partTau](double t) { return strike(t, 0.0015, partTau); }),
            0, p.gain);
  }
  // The soft knock of the mallet.
  mixInto(out,
          noise(
              R, 0.01, rng, [](double t) { return strike(t, 0.0005, 0.0025); }, [](double) { return 3000.0; },
              [](double) { return 300.0; }),
          0, 0.25);
  return faded(std::move(out), 0.05);
}

Mono pluck(double hz) {
  Mono m = tone(
      R, 0.3, Wave::Triangle, [hz](double) { return hz; }, [](double t) { return strike(t, 0.003, 0.07); });
  LowPass soften(2500, R);
  for (double& x : m) x = soften.process(x);
  return faded(std::move(m), 0.03);
}

Mono bassNote(double hz, double gate) {
  const Adsr env{0.005, 0.12, 0.55, 0.05};
  // The buffer outlasts the gate by the release and 5 ms, giving the envelope room to die away, so
  // no extra fade is added.
  Mono out(samplesFor(gate + env.release + 0.005, R));
  Oscillator fundamental(Wave::Sine, R);
  Oscillator body(Wave::Triangle, R);
  Oscillator octave(Wave::Sine, R);
  LowPass round(900, R);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / R;
    // The octave partial keeps the line audible on small speakers.
    const double x = 0.7 * fundamental.next(hz) + 0.5 * round.process(body.next(hz)) + 0.25 * octave.next(hz * 2.0);
    out[i] = x * env.level(t, gate);
  }
  return out;
}

Mono padVoice(double hz, double seconds) {
  const Adsr env{0.25, 0.3, 0.8, 0.5};
  // The gate closes 0.05 s early and the release takes 0.5 s, so a pad sounds 0.45 s into the next
  // chord and the two overlap instead of leaving a hole.
  const double gate = seconds - 0.05;
  Mono out(samplesFor(seconds + env.release, R));
  Oscillator saw(Wave::Saw, R);
  // Two filters in series cut more steeply than one. Each carries its own state from sample to
  // sample, so they are made once, outside the loop.
  std::array<LowPass, 2> filters{LowPass(1000, R), LowPass(1000, R)};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / R;
    double x = saw.next(hz);
    for (LowPass& lp : filters) x = lp.process(x);
    out[i] = x * env.level(t, gate);
  }
  return out;
}

Mono kick(Rng& rng) {
  // The fast drop from 140 to 50 Hz makes the thump, and the short noise mixed in below adds the
  // click of the beater.
  Mono m = tone(
      R, 0.4, Wave::Sine, [s = Sweep{140, 50, 0.07}](double t) { return s.at(t); },
      [](double t) { return strike(t, 0.0015, 0.11); });
  mixInto(m,
          noise(
              R, 0.01, rng, [](double t) { return strike(t, 0.0003, 0.002); }, [](double) { return 2000.0; },
              [](double) { return 200.0; }),
          0, 0.15);
  return faded(std::move(m), 0.03);
}

Mono shaker(Rng& rng) {
  return faded(noise(
                   R, 0.09, rng, [](double t) { return strike(t, 0.004, 0.022); }, [](double) { return 12000.0; },
                   [](double) { return 6000.0; }),
               0.02);
}

Mono snap(Rng& rng) {
  Mono m = noise(
      R, 0.2, rng, [](double t) { return strike(t, 0.002, 0.045); }, [](double) { return 5000.0; },
      [](double) { return 900.0; });
  mixInto(m,
          tone(
              R, 0.2, Wave::Sine, [s = Sweep{330, 260, 0.04}](double t) { return s.at(t); },
              [](double t) { return strike(t, 0.002, 0.03); }),
          0, 0.3);
  return faded(std::move(m), 0.03);
}

// The loop is built in a few buses, each mixed with wrap-around.
struct Buses {
  Stereo dry;
  // Mono, because panning applies only to the dry signal. The two reverbs in music() give the wet
  // sound its width.
  Mono reverbSend;
  Buses()
      : dry{Mono(samplesFor(kMusicLoopSeconds, R)), Mono(samplesFor(kMusicLoopSeconds, R))},
        reverbSend(samplesFor(kMusicLoopSeconds, R)) {}
  // The send is a share of the voice's own gain: gain 0.5 with send 0.3 puts 0.15 into the reverb.
  // Both mixes use the same position, so the reverb stays in time with the dry voice.
  void add(const Mono& voice, double eighth, double gain, double pan, double send) {
    const std::size_t at = eighthToSample(eighth);
    panIntoWrapped(dry, voice, at, gain, pan);
    if (send > 0.0) mixIntoWrapped(reverbSend, voice, at, gain * send);
  }
};

void addMelody(Buses& b, Rng& rng) {
  int eighth = 0;
  for (const Step& s : kMelody) {
    if (s.midi != kRest) {
      // Accents on the beat, and a touch of human unevenness.
      const double accent = (eighth % 2 == 0) ? 1.0 : 0.85;
      b.add(marimba(noteHz(s.midi), rng), eighth, 0.5 * accent * rng.range(0.92, 1.0), 0.0, 0.3);
    }
    // Outside the test, so a rest takes up its time too.
    eighth += s.eighths;
  }
}

void addChords(Buses& b, Rng& rng) {
  // Off-beat plucks give the bounce.
  for (int e = 1; e < kLoopEighths; e += 2) {
    // Each tone draws its own level, so the three notes of a chord vary independently.
    for (int midi : chordAt(e).tones) b.add(pluck(noteHz(midi)), e, 0.11 * rng.range(0.85, 1.0), -0.3, 0.2);
  }
  // A soft pad holds each chord for as long as it lasts, voices detuned and
  // spread left and right.
  int start = 0;
  while (start < kLoopEighths) {
    // Grows by half bars while the chord stays the same: the opening C reaches 8 eighths, the F in
    // bar 7 stops at 4. The bound matters because chordAt wraps, and could otherwise join the last
    // chord to the first.
    int end = start + 4;
    while (end < kLoopEighths && chordAt(end).bass == chordAt(start).bass) end += 4;
    const double seconds = (end - start) * kEighth;
    for (int midi : chordAt(start).tones) {
      // Each tone is a pair 0.14 semitones apart, about 0.8 percent in frequency, one on each
      // side.
      b.add(padVoice(noteHz(midi - 0.07), seconds), start, 0.045, -0.6, 0.4);
      b.add(padVoice(noteHz(midi + 0.07), seconds), start, 0.045, 0.6, 0.4);
    }
    start = end;
  }
}

void addBass(Buses& b) {
  struct Hit {
    int eighth;
    int interval;
    int eighths;
  };
  // Root, octave bounce, fifth: one bar's pattern, following the half-bar chord.
  constexpr std::array<Hit, 6> kPattern{{{0, 0, 2}, {2, 12, 1}, {3, 0, 1}, {4, 7, 2}, {6, 12, 1}, {7, 7, 1}}};
  for (int bar = 0; bar < kMusicBars; ++bar) {
    for (const Hit& h : kPattern) {
      const int e = bar * kEighthsPerBar + h.eighth;
      // The chord is looked up for each hit, not once per bar. In bar 7 the fifth at eighth 4
      // already follows G: 43 + 7 = 50.
      const double hz = noteHz(chordAt(e).bass + h.interval);
      // Holding only 80 percent of the step separates repeated notes. No reverb send keeps the low
      // end clear.
      b.add(bassNote(hz, h.eighths * kEighth * 0.8), e, 0.45, 0.0, 0.0);
    }
  }
}

void addDrums(Buses& b, Rng& rng) {
  for (int bar = 0; bar < kMusicBars; ++bar) {
    const int e0 = bar * kEighthsPerBar;
    b.add(kick(rng), e0, 0.55, 0.0, 0.0);
    b.add(kick(rng), e0 + 4, 0.5, 0.0, 0.0);
    // A pickup kick at the end of each four-bar phrase and of the loop.
    if (bar == 3 || bar == 7 || bar == 9) b.add(kick(rng), e0 + 7, 0.35, 0.0, 0.0);
    // Snaps fall on beats two and four, between the kicks on one and three.
    b.add(snap(rng), e0 + 2, 0.12, 0.0, 0.15);
    b.add(snap(rng), e0 + 6, 0.12, 0.0, 0.15);
    // Sixteenth shaker, leaning on the off-beat.
    constexpr std::array<double, 4> kAccent{0.35, 0.2, 0.8, 0.2};
    for (int s = 0; s < kEighthsPerBar * 2; ++s) {
      // Before the random part, the off-beat at s = 2 gets 0.09 * 0.8 = 0.072 and the beat at s =
      // 0 gets 0.0315.
      const double gain = 0.09 * kAccent[static_cast<std::size_t>(s % 4)] * rng.range(0.85, 1.0);
      b.add(shaker(rng), e0 + s * 0.5, gain, 0.3, 0.0);
    }
  }
}

}  // namespace

Stereo music() {
  // The fixed seed makes repeated runs give the same music.
  Rng rng(0x6D75736963);
  Buses buses;
  addMelody(buses, rng);
  addChords(buses, rng);
  addBass(buses);
  addDrums(buses, rng);

  // Reverb and the rumble filter run round the loop, so their state at the
  // end carries into the start.
  Reverb roomLeft(R, 1.4, 5000, 0);
  // Both rooms hear the same send, so the differing last argument is what sets right apart from
  // left.
  Reverb roomRight(R, 1.4, 5000, 1);
  const Mono wetLeft = processCircular(buses.reverbSend, roomLeft);
  const Mono wetRight = processCircular(buses.reverbSend, roomRight);
  Stereo out = std::move(buses.dry);
  for (std::size_t i = 0; i < out.left.size(); ++i) {
    out.left[i] += 0.35 * wetLeft[i];
    out.right[i] += 0.35 * wetRight[i];
  }
  for (Mono* channel : {&out.left, &out.right}) {
    // A new filter for each channel, so nothing left over from the left one leaks into the right.
    HighPass rumble(30, R);
    *channel = processCircular(*channel, rumble);
  }

  // One level for both channels keeps the stereo image.
  const double loudest = std::max(peak(out.left), peak(out.right));
  // A silent loop would divide by zero below, so it is returned as it is.
  if (loudest > 0.0) {
    for (Mono* channel : {&out.left, &out.right}) {
      // Bringing the peak to a known level first makes the amount of clipping independent of how
      // loud the mix came out.
      scale(*channel, dbToGain(-1.5) / loudest);
      softClip(*channel);
    }
    // Clipping has changed the peaks, so they are measured again before the final level of -3 dB,
    // about 0.71 of full scale.
    const double clipped = std::max(peak(out.left), peak(out.right));
    for (Mono* channel : {&out.left, &out.right}) scale(*channel, dbToGain(-3.0) / clipped);
  }
  return out;
}

}  // namespace soundgen
