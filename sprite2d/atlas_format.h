#pragma once
// The cooked atlas pixel file, <collection>@<scale>x.atlas: a header, a table
// of the frames' rectangles, and each frame's pixels as an LZ4 block of its
// own, so a scene's first frame decodes only the frames it draws. The pixels
// are ARGB8888 rows as they lie in a little-endian machine's memory, straight
// alpha: the texture format of both SDL renderers, so loading a frame is one
// decompression into its texture and no conversion. (SDL's software renderer
// blends straight alpha only, so the pixels are not premultiplied.) Shared by
// the cook tool and the loader.
//
//   magic "DOLPHAT2", u32 width, u32 height, u32 blocks   (20 bytes)
//   per block: u32 x, y, w, h, packed bytes              (20 bytes each)
//   the blocks, one after the other, in table order
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace s2d::atlasfile {

constexpr char kMagic[8] = {'D', 'O', 'L', 'P', 'H', 'A', 'T', '2'};
constexpr size_t kHeaderBytes = 20;
constexpr size_t kEntryBytes = 20;
constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kMaxBlocks = 4096;

struct Block {
  uint32_t x = 0, y = 0, w = 0, h = 0;
  uint32_t packedBytes = 0;
  uint64_t offset = 0;  ///< in the file; worked out from the table, not stored
};

struct Header {
  uint32_t width = 0, height = 0;
  std::vector<Block> blocks;
};

inline void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
inline uint32_t get32(const unsigned char* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

/// The header and table for blocks whose packed sizes are known.
inline std::string encodeHeader(const Header& h) {
  std::string out(kMagic, sizeof kMagic);
  put32(out, h.width);
  put32(out, h.height);
  put32(out, static_cast<uint32_t>(h.blocks.size()));
  for (const Block& b : h.blocks)
    for (uint32_t v : {b.x, b.y, b.w, b.h, b.packedBytes}) put32(out, v);
  return out;
}

/// Reads the first kHeaderBytes: the size and the block count; false with *why set.
inline bool decodeStart(const unsigned char (&bytes)[kHeaderBytes], Header& out, uint32_t& blocks, std::string* why) {
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    *why = "not a cooked atlas (wrong magic; cooked by an older build?)";
    return false;
  }
  out.width = get32(bytes + 8);
  out.height = get32(bytes + 12);
  blocks = get32(bytes + 16);
  if (out.width == 0 || out.height == 0 || out.width > kMaxSide || out.height > kMaxSide) {
    *why = "size " + std::to_string(out.width) + "x" + std::to_string(out.height) + " is not an atlas's";
    return false;
  }
  if (blocks > kMaxBlocks) {
    *why = std::to_string(blocks) + " frames is more than an atlas holds";
    return false;
  }
  return true;
}

/// Reads the table that follows and checks it against the image and the
/// file's size; false with *why set.
inline bool decodeTable(const unsigned char* table, uint32_t count, uint64_t fileBytes, Header& out,
                        std::string* why) {
  uint64_t offset = kHeaderBytes + uint64_t{count} * kEntryBytes;
  out.blocks.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* e = table + size_t{i} * kEntryBytes;
    Block b{get32(e), get32(e + 4), get32(e + 8), get32(e + 12), get32(e + 16), offset};
    if (b.w == 0 || b.h == 0 || uint64_t{b.x} + b.w > out.width || uint64_t{b.y} + b.h > out.height) {
      *why = "frame " + std::to_string(i) + " lies outside the image";
      return false;
    }
    offset += b.packedBytes;
    out.blocks.push_back(b);
  }
  if (offset != fileBytes) {
    *why = "holds " + std::to_string(fileBytes) + " bytes, its table says " + std::to_string(offset) + " (cut off?)";
    return false;
  }
  return true;
}

}  // namespace s2d::atlasfile
