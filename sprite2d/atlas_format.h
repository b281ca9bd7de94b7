#pragma once
// The cooked atlas pixel file, <collection>@<scale>x.atlas: a 20-byte header
// and the pixels as one LZ4 block. The pixels are ARGB8888 rows as they lie in
// a little-endian machine's memory, straight alpha: the texture format of both
// SDL renderers, so loading is one decompression into the texture and no
// conversion. (SDL's software renderer blends straight alpha only, so the
// pixels are not premultiplied.) Shared by the cook tool and the loader.
#include <cstdint>
#include <cstring>
#include <string>

namespace s2d::atlasfile {

constexpr char kMagic[8] = {'D', 'O', 'L', 'P', 'H', 'A', 'T', '1'};
constexpr size_t kHeaderBytes = 20;
constexpr uint32_t kMaxSide = 4096;

struct Header {
  uint32_t width = 0, height = 0;
  uint32_t packedBytes = 0;  ///< the LZ4 block that follows the header
  uint64_t pixelBytes() const { return uint64_t{width} * height * 4; }
};

inline void put32(unsigned char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint32_t get32(const unsigned char* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

inline std::string encodeHeader(const Header& h) {
  unsigned char bytes[kHeaderBytes] = {};
  std::memcpy(bytes, kMagic, sizeof kMagic);
  put32(bytes + 8, h.width);
  put32(bytes + 12, h.height);
  put32(bytes + 16, h.packedBytes);
  return std::string(reinterpret_cast<const char*>(bytes), kHeaderBytes);
}

/// Reads and checks a header; on failure returns false with *why set.
inline bool decodeHeader(const unsigned char (&bytes)[kHeaderBytes], uint64_t fileBytes, Header& out,
                         std::string* why) {
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    *why = "not a cooked atlas (wrong magic; cooked by an older build?)";
    return false;
  }
  out.width = get32(bytes + 8);
  out.height = get32(bytes + 12);
  out.packedBytes = get32(bytes + 16);
  if (out.width == 0 || out.height == 0 || out.width > kMaxSide || out.height > kMaxSide) {
    *why = "size " + std::to_string(out.width) + "x" + std::to_string(out.height) + " is not an atlas's";
    return false;
  }
  if (uint64_t{out.packedBytes} + kHeaderBytes != fileBytes) {
    *why = "holds " + std::to_string(fileBytes) + " bytes, its header says " +
           std::to_string(uint64_t{out.packedBytes} + kHeaderBytes) + " (cut off?)";
    return false;
  }
  return true;
}

}  // namespace s2d::atlasfile
