/*
 * Reads just enough of a RIFF/WAVE file to tell its format and where its samples lie. The file's
 * kind and size are checked first, then the 12-byte RIFF header, then the chunks are walked in
 * file order. The format chunk must come before the data chunk, because the data chunk ends the
 * walk with either a filled WavInfo or an error.
 */
#include "engine/audio/wav_info.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include "engine/files.h"

namespace eng {

namespace {

// The top byte is widened before its shift, since as an int it could reach the sign bit. Bytes 44
// AC 00 00 (hex) give 0xAC44, 44100.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::optional<WavInfo> readWavInfo(const std::filesystem::path& file, std::string* error) {
  uint64_t fileSize = 0;
  std::string why;
  switch (checkRegularFile(file, kMaxSoundBytes, &fileSize, &why)) {
    case ReadResult::Ok:
      break;
    case ReadResult::Absent:
      *error = "no file " + file.string();
      return std::nullopt;
    case ReadResult::Refused:
      *error = "sound " + why;
      return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  unsigned char riff[12];
  if (!in || !in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    *error = file.string() + " is not a WAV file";
    return std::nullopt;
  }
  WavInfo info;
  bool haveFormat = false;
  uint64_t at = sizeof riff;
  // Walk the chunks; the data chunk's body is skipped, never read.
  while (at + 8 <= fileSize) {
    unsigned char head[8];
    // Seeks from the file's start, so it doesn't matter how much of the last chunk was read.
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) break;
    const uint32_t size = le32(head + 4);
    const uint64_t body = at + 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < sizeof fmt || !in.read(reinterpret_cast<char*>(fmt), sizeof fmt)) break;
      info.formatTag = le16(fmt);
      info.channels = le16(fmt + 2);
      info.sampleRate = static_cast<int>(le32(fmt + 4));
      info.blockAlign = le16(fmt + 12);
      info.bitsPerSample = le16(fmt + 14);
      haveFormat = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFormat) break;
      // Streaming writers leave the size open; the file's end bounds it.
      info.dataBytes = static_cast<size_t>(std::min<uint64_t>(size, fileSize - body));
      info.dataOffset = static_cast<size_t>(body);
      const bool known = info.formatTag == 1 || info.formatTag == 3 || info.formatTag == 0xFFFE;
      if (!known || info.channels < 1 || info.channels > 8 || info.sampleRate < 1000 || info.sampleRate > 384000 ||
          info.blockAlign < 1 || info.bitsPerSample < 8) {
        *error = file.string() + " holds a sound format we can't play";
        return std::nullopt;
      }
      return info;
    }
    // A chunk at 12 with size 5 has its body at 20, so the next starts at 26.
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  *error = file.string() + (haveFormat ? " has no sound data" : " has no valid format header");
  return std::nullopt;
}

}  // namespace eng
