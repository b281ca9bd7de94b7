#pragma once
// One seeded random source for the whole game, so runs replay exactly. The
// conversions are our own (not std distributions) to give the same numbers
// on every standard library.
#include <cstdint>
#include <random>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 0) { reseed(seed); }
  void reseed(uint64_t seed) { gen_.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32))); }
  /// Whole number from min to max-1 (min when max <= min).
  int range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    uint32_t span = static_cast<uint32_t>(maxExclusive - min);
    return min + static_cast<int>(next() % span);
  }
  /// Float uniformly from min to max, both ends included.
  float range(float min, float maxInclusive) { return min + (maxInclusive - min) * value(); }
  /// Float uniformly in [0, 1], both ends included.
  float value() { return static_cast<float>(next() >> 8) / 16777215.0f; }
  uint32_t next() { return static_cast<uint32_t>(gen_()); }

 private:
  std::mt19937 gen_;
};

}  // namespace eng
