#include "tools/soundgen/sounds.h"

#include <array>

#include "tools/soundgen/effects.h"
#include "tools/soundgen/music.h"

namespace soundgen {

namespace {

template <Mono (*Effect)()>
Rendered effect() {
  return Rendered{kEffectRate, 1, Effect()};
}

Rendered loopedMusic() {
  // The file begins a few milliseconds before the first downbeat, where both
  // channels are nearest zero, so starting it cold does not tick.
  Stereo tune = music();
  startNearZero(tune, samplesFor(0.02, kMusicRate));
  Rendered out{kMusicRate, 2, {}};
  out.samples.reserve(tune.left.size() * 2);
  for (std::size_t i = 0; i < tune.left.size(); ++i) {
    out.samples.push_back(tune.left[i]);
    out.samples.push_back(tune.right[i]);
  }
  return out;
}

constexpr std::array<Recipe, 13> kSounds{{
    {"pop", effect<pop>},
    {"splash_out", effect<splashOut>},
    {"splash_in", effect<splashIn>},
    {"jump", effect<jump>},
    {"fanfare", effect<fanfare>},
    {"done", effect<done>},
    {"click", effect<click>},
    {"buzz", effect<buzz>},
    {"star", effect<star>},
    {"whoosh", effect<whoosh>},
    {"unlock", effect<unlock>},
    {"bubbles", effect<bubbles>},
    {"music", loopedMusic},
}};

}  // namespace

std::span<const Recipe> soundSet() { return kSounds; }

}  // namespace soundgen
