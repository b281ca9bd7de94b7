#pragma once
// The game's sound effects, mono at kEffectRate. Each starts and ends at
// zero except `bubbles`, which is a seamless loop.
#include "tools/soundgen/synth.h"

namespace soundgen {

inline constexpr int kEffectRate = 22050;

Mono pop();
Mono splashOut();
Mono splashIn();
Mono jump();
Mono fanfare();
Mono done();
Mono click();
Mono buzz();
Mono star();
Mono whoosh();
Mono unlock();
Mono bubbles();

}  // namespace soundgen
