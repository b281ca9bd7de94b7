#pragma once
// The game's sound set: every file soundgen writes, by the name the game
// loads it under.
#include <span>
#include <string_view>
#include <vector>

namespace soundgen {

struct Rendered {
  int sampleRate;
  int channels;
  std::vector<double> samples;  ///< interleaved frames
};

struct Recipe {
  std::string_view name;
  Rendered (*render)();
};

std::span<const Recipe> soundSet();

}  // namespace soundgen
