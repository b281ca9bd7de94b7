/*
 * Builds a complete WAV file in memory from interleaved doubles: encodeWav appends a 44-byte
 * header and then the samples, each converted by toPcm16. put16 and put32 emit the low byte first
 * whatever the host's byte order.
 */
#include "tools/soundgen/wav.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace soundgen {

namespace {

void put(std::vector<std::uint8_t>& out, std::string_view tag) {
  for (char c : tag) out.push_back(static_cast<std::uint8_t>(c));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

}  // namespace

std::int16_t toPcm16(double sample) {
  if (std::isnan(sample)) return 0;  // a broken voice must not become a full-scale spike
  const double clamped = std::clamp(sample, -1.0, 1.0);
  // Scaling by 32767 keeps both ends symmetric: -1.0 becomes -32767, and -32768 is never produced.
  return static_cast<std::int16_t>(std::lround(clamped * 32767.0));
}

std::vector<std::uint8_t> encodeWav(int sampleRate, int channels, const std::vector<double>& interleaved) {
  constexpr std::uint16_t kBits = 16;
  const auto blockAlign = static_cast<std::uint16_t>(channels * kBits / 8);
  // A trailing half frame would shift every later frame; drop it.
  const std::size_t frames = channels > 0 ? interleaved.size() / channels : 0;
  const auto dataBytes = static_cast<std::uint32_t>(frames * blockAlign);

  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  put(out, "RIFF");
  // This size counts what follows the field itself, so it leaves out the first 8 of the 44 header
  // bytes.
  put32(out, 36 + dataBytes);
  put(out, "WAVE");
  put(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<std::uint16_t>(channels));
  put32(out, static_cast<std::uint32_t>(sampleRate));
  // Bytes per second: stereo at 44100 has 4-byte frames, giving 176400.
  put32(out, static_cast<std::uint32_t>(sampleRate) * blockAlign);
  put16(out, blockAlign);
  put16(out, kBits);
  put(out, "data");
  put32(out, dataBytes);
  for (std::size_t i = 0; i < frames * channels; ++i) {
    put16(out, static_cast<std::uint16_t>(toPcm16(interleaved[i])));
  }
  return out;
}

}  // namespace soundgen
