/*
 * Turns a square of pixels into the icon file's bytes and back. Both directions go through one
 * pair of little-endian helpers, so the bytes don't depend on the machine's byte order. Reading
 * from disk fetches the bytes, then hands them to the decoder; each failure returns nullopt with
 * *error set, and success leaves *error untouched.
 */
#include "app/window_icon.h"

#include <cstring>

#include "engine/files.h"

namespace app {

namespace {
constexpr char kMagic[4] = {'D', 'S', 'I', 'C'};

void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The caller must ensure at + 4 bytes exist. Without the unsigned char cast, a byte like 0x80
// could sign-extend and set every higher bit.
uint32_t getU32(std::string_view in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}
}  // namespace

std::string encodeWindowIcon(const uint32_t* argb, int size, int pitchBytes) {
  std::string out(kMagic, sizeof kMagic);
  putU32(out, static_cast<uint32_t>(size));
  const auto* bytes = reinterpret_cast<const unsigned char*>(argb);
  for (int y = 0; y < size; ++y) {
    // The pitch counts bytes and may exceed size * 4 when rows are padded, so rows are stepped in
    // bytes and the padding is left out.
    const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<size_t>(y) * pitchBytes);
    for (int x = 0; x < size; ++x) putU32(out, row[x]);
  }
  return out;
}

std::optional<WindowIcon> decodeWindowIcon(std::string_view bytes, std::string* error) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    *error = "not a window icon";
    return std::nullopt;
  }
  const uint32_t side = getU32(bytes, 4);
  if (side < 1 || side > kMaxWindowIconSize) {
    *error = "icon side " + std::to_string(side) + " is out of range";
    return std::nullopt;
  }
  // The range check above keeps this product small; side 64 gives 8 + 64 * 64 * 4 = 16392.
  const size_t want = 8 + static_cast<size_t>(side) * side * 4;
  if (bytes.size() != want) {
    *error = "icon of " + std::to_string(side) + " px should be " + std::to_string(want) + " bytes, is " +
             std::to_string(bytes.size());
    return std::nullopt;
  }
  WindowIcon icon{static_cast<int>(side), std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  for (size_t i = 0; i < icon.argb.size(); ++i) icon.argb[i] = getU32(bytes, 8 + 4 * i);
  return icon;
}

std::optional<WindowIcon> readWindowIcon(const std::filesystem::path& file, std::string* error) {
  constexpr size_t kMaxBytes = 8 + static_cast<size_t>(kMaxWindowIconSize) * kMaxWindowIconSize * 4;
  std::string bytes, why;
  switch (eng::readRegularFile(file, kMaxBytes, &bytes, &why)) {
    case eng::ReadResult::Ok: break;
    case eng::ReadResult::Absent: *error = file.string() + ": no such file"; return std::nullopt;
    case eng::ReadResult::Refused: *error = why; return std::nullopt;
  }
  auto icon = decodeWindowIcon(bytes, &why);
  if (!icon) *error = file.string() + ": " + why;
  return icon;
}

}  // namespace app
