#pragma once
// The window's icon as the build cooks it (tools/iconcook): a square of
// ARGB pixels in a small file of our own, because the start must not load
// SDL2_image to decode a PNG just for the title bar.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr int kWindowIconSize = 64;
inline constexpr int kMaxWindowIconSize = 512;

struct WindowIcon {
  int size = 0;
  std::vector<uint32_t> argb;  ///< size × size pixels, rows top to bottom
};

/// "DSIC", the side as 4 bytes little-endian, then each pixel as 4 bytes little-endian ARGB.
std::string encodeWindowIcon(const uint32_t* argb, int size, int pitchBytes);
/// Checks the whole file before trusting it: magic, a side of 1 to
/// kMaxWindowIconSize and exactly that many pixels.
std::optional<WindowIcon> decodeWindowIcon(std::string_view bytes, std::string* error);
/// Reads and decodes the cooked icon; the error names the file.
std::optional<WindowIcon> readWindowIcon(const std::filesystem::path& file, std::string* error);

}  // namespace app
