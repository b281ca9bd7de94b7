#pragma once
// 16-bit PCM RIFF/WAVE encoding, written byte by byte so the file is the same
// on any host.
#include <cstdint>
#include <vector>

namespace soundgen {

/// Rounds to the nearest 16-bit step, clamping anything past full scale;
/// NaN becomes silence.
std::int16_t toPcm16(double sample);

/// `interleaved` holds frames of `channels` samples in [-1, 1].
std::vector<std::uint8_t> encodeWav(int sampleRate, int channels, const std::vector<double>& interleaved);

}  // namespace soundgen
