#pragma once
// The looping tune: stereo at kMusicRate and a whole number of bars long,
// frame 0 on the first downbeat. Every voice that rings past the end is
// folded back onto the start, so the last frame runs straight into the first.
#include <cstddef>

#include "tools/soundgen/synth.h"

namespace soundgen {

inline constexpr int kMusicRate = 44100;
inline constexpr double kMusicBpm = 120.0;
inline constexpr int kMusicBars = 10;
inline constexpr double kMusicLoopSeconds = kMusicBars * 4 * 60.0 / kMusicBpm;

Stereo music();

}  // namespace soundgen
