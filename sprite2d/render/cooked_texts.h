#pragma once
// Texts rendered at build time (the texts the scene files hold), so a start
// draws them without loading FreeType: <cooked>/texts.bin.
//
//   magic "DOLPHTX1", u32 path bytes, the font file's path,
//   u64 font file bytes, i64 its modification time (ns),  u32 texts
//   per text: u32 key bytes, the key (see textKey), u32 width, u32 height,
//             u32 packed bytes, u32 crc32 of the packed bytes, the packed bytes
//
// Each text's pixels are ARGB8888 rows (as SDL2_ttf renders them), one LZ4
// block. Cooked texts are used only while the font the game picks is the
// file they were made with, unchanged.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sprite2d/render/font_file.h"

namespace s2d {

namespace textfile {
constexpr char kMagic[8] = {'D', 'O', 'L', 'P', 'H', 'T', 'X', '1'};
constexpr uint32_t kMaxSide = 4096;

struct Text {
  std::string_view key;  ///< into the file's bytes, like the pixels
  uint32_t width = 0, height = 0;
  std::string_view packed;  ///< into the file's bytes
  uint32_t crc = 0;
};
struct Contents {
  std::string fontPath;
  FontStamp font;
  std::vector<Text> texts;
};

/// Writes one text (its pixels tightly packed rows, 4 bytes each) to `out`'s list; the cook tool's half.
struct Writer {
  std::string fontPath;
  FontStamp font;
  std::vector<std::pair<std::string, std::string>> texts;  // key, record after the key
  void add(std::string_view key, uint32_t width, uint32_t height, const void* pixels);
  std::string bytes() const;
};

/// Reads the table of `bytes` (which must outlive `out`); false with *why set.
bool decode(std::string_view bytes, Contents& out, std::string* why);
/// Unpacks one text's pixels into `pixels` (width * height * 4 bytes); false with *why set.
bool unpack(const Text& text, void* pixels, std::string* why);
}  // namespace textfile

/// A cooked texts file as the game reads it.
class CookedTexts {
 public:
  CookedTexts() = default;
  ~CookedTexts() { clear(); }
  CookedTexts(const CookedTexts&) = delete;
  CookedTexts& operator=(const CookedTexts&) = delete;

  /// Reads and checks `file`; a missing file is no texts and no error,
  /// a damaged one no texts and *error set.
  bool load(const std::filesystem::path& file, std::string* error);
  const textfile::Contents& contents() const { return contents_; }
  const textfile::Text* find(const std::string& key) const;
  bool empty() const { return index_.empty(); }
  void clear();

 private:
  // The file mapped, not read: a start touches only the pages of the texts it draws.
  const char* map_ = nullptr;
  size_t mapBytes_ = 0;
  textfile::Contents contents_;
  std::unordered_map<std::string_view, size_t> index_;
};

}  // namespace s2d
