#pragma once
// Finding the game's font at run time: the rounded Comfortaa (Debian's
// fonts-comfortaa), else DejaVu Sans, else whatever sans-serif the system has.
#include <cstdint>
#include <string>

namespace s2d {

/// Where Debian's fonts-comfortaa puts the bold face. When that file exists it
/// is the game's font, without asking fontconfig (which picks the same file
/// there, and costs milliseconds of a start to load and configure).
inline constexpr const char* kComfortaaBold = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

/// The font file's path, or empty when there is none; *note (when given) says
/// which fallback was taken.
std::string findFontFile(std::string* note);

/// What identifies a font file's contents cheaply: its size and modification time.
struct FontStamp {
  uint64_t bytes = 0;
  int64_t modified = 0;  ///< nanoseconds since the epoch
  bool operator==(const FontStamp&) const = default;
};
/// False when the file is not there.
bool stampFontFile(const std::string& path, FontStamp& out);

}  // namespace s2d
