/*
 * Writes and reads the cooked texts file. Writer::add() compresses one text into a record and
 * bytes() joins the records behind the header. CookedTexts::load() maps such a file, decode()
 * checks its structure and keeps views into it, and find() looks up a key. Pixels are checked and
 * decompressed only by unpack(), one text at a time. The views in contents_ and index_ point into
 * the mapping, so clear() empties both before unmapping it.
 */
#include "sprite2d/render/cooked_texts.h"

#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sprite2d/atlas_format.h"

namespace s2d {

namespace textfile {

using atlasfile::get32;
using atlasfile::put32;

namespace {

void put64(std::string& out, uint64_t v) {
  put32(out, static_cast<uint32_t>(v));
  put32(out, static_cast<uint32_t>(v >> 32));
}

uint32_t crcOf(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Reads little-endian fields off the front of the file, refusing to run past its end.
struct Reader {
  // Once ok is false it stays false, so several fields can be read in a row and checked together.
  std::string_view rest;
  bool ok = true;
  uint32_t u32() {
    if (rest.size() < 4) return ok = false, 0;
    uint32_t v = get32(reinterpret_cast<const unsigned char*>(rest.data()));
    rest.remove_prefix(4);
    return v;
  }
  uint64_t u64() {
    // The low half is read in a statement of its own, because the operands of | may be evaluated
    // in either order.
    uint64_t lo = u32();
    return lo | uint64_t{u32()} << 32;
  }
  std::string_view take(uint64_t n) {
    if (!ok || rest.size() < n) return ok = false, std::string_view{};
    std::string_view v = rest.substr(0, static_cast<size_t>(n));
    rest.remove_prefix(static_cast<size_t>(n));
    return v;
  }
};

}  // namespace

void Writer::add(std::string_view key, uint32_t width, uint32_t height, const void* pixels) {
  int raw = static_cast<int>(size_t{width} * height * 4);
  // LZ4_compressBound gives the worst case, so even pixels that don't shrink fit; the resize below
  // cuts the buffer to the real length.
  std::string packed(static_cast<size_t>(LZ4_compressBound(raw)), '\0');
  int n = LZ4_compress_HC(static_cast<const char*>(pixels), packed.data(), raw, static_cast<int>(packed.size()),
                          LZ4HC_CLEVEL_MAX);
  packed.resize(static_cast<size_t>(n));
  std::string record;
  // decode() reads these four fields in the same order. The checksum covers the packed bytes, not
  // the pixels.
  for (uint32_t v : {width, height, static_cast<uint32_t>(packed.size()), crcOf(packed)}) put32(record, v);
  record += packed;
  texts.emplace_back(key, std::move(record));
}

std::string Writer::bytes() const {
  std::string out(kMagic, sizeof kMagic);
  put32(out, static_cast<uint32_t>(fontPath.size()));
  out += fontPath;
  put64(out, font.bytes);
  put64(out, static_cast<uint64_t>(font.modified));
  put32(out, static_cast<uint32_t>(texts.size()));
  for (const auto& [key, record] : texts) {
    put32(out, static_cast<uint32_t>(key.size()));
    out += key;
    out += record;
  }
  return out;
}

bool decode(std::string_view bytes, Contents& out, std::string* why) {
  out = {};
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    *why = "not a cooked texts file (wrong magic; cooked by an older build?)";
    return false;
  }
  Reader r{bytes.substr(sizeof kMagic)};
  out.fontPath = r.take(r.u32());
  out.font.bytes = r.u64();
  out.font.modified = static_cast<int64_t>(r.u64());
  uint32_t count = r.u32();
  // Those 20 bytes are the five u32 fields of a text with empty key and pixels, so 100 bytes left
  // allow at most 5 texts.
  if (r.ok && count > r.rest.size() / 20) {  // each text takes at least 20 bytes
    *why = std::to_string(count) + " texts is more than the file holds";
    return false;
  }
  for (uint32_t i = 0; r.ok && i < count; ++i) {
    Text t;
    t.key = r.take(r.u32());
    t.width = r.u32();
    t.height = r.u32();
    uint32_t packed = r.u32();
    t.crc = r.u32();
    t.packed = r.take(packed);
    // Leaves before the size check, which would otherwise blame the zeros of a cut-off record
    // rather than the missing bytes.
    if (!r.ok) break;
    if (t.width == 0 || t.height == 0 || t.width > kMaxSide || t.height > kMaxSide) {
      *why = "text " + std::to_string(i) + " has size " + std::to_string(t.width) + "x" + std::to_string(t.height);
      return false;
    }
    out.texts.push_back(std::move(t));
  }
  if (!r.ok) {
    *why = "ends too soon (cut off?)";
    return false;
  }
  // The records must use up the file exactly; leftovers mean the count or a length is wrong.
  if (!r.rest.empty()) {
    *why = std::to_string(r.rest.size()) + " bytes after the last text";
    return false;
  }
  return true;
}

bool unpack(const Text& t, void* pixels, std::string* why) {
  // Checked before unpacking, so damaged bytes are refused before anything is written to pixels.
  if (crcOf(t.packed) != t.crc) {
    *why = "damaged (checksum)";
    return false;
  }
  // For texts from decode(), kMaxSide keeps this within an int: 4096 * 4096 * 4 is 67108864.
  const int raw = static_cast<int>(size_t{t.width} * t.height * 4);
  // LZ4 writes no more than raw bytes and returns a negative number on malformed input; a short
  // result is refused as well.
  int n = LZ4_decompress_safe(t.packed.data(), static_cast<char*>(pixels), static_cast<int>(t.packed.size()), raw);
  if (n != raw) {
    *why = "damaged (its pixels do not unpack)";
    return false;
  }
  return true;
}

}  // namespace textfile

bool CookedTexts::load(const std::filesystem::path& file, std::string* error) {
  // Releases an earlier mapping first, so a missing or damaged file leaves no texts of the
  // previous one.
  clear();
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;  // not cooked: every text is drawn live
    *error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string why;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a file";
  } else if (st.st_size > 0) {
    void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (m == MAP_FAILED)
      why = std::strerror(errno);
    else
      map_ = static_cast<const char*>(m), mapBytes_ = static_cast<size_t>(st.st_size);
  }
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (why.empty()) textfile::decode(std::string_view(map_ ? map_ : "", mapBytes_), contents_, &why);
  if (!why.empty()) {
    *error = file.string() + ": " + why;
    clear();
    return false;
  }
  // emplace keeps the first of two texts with the same key. The keys are views into the mapping,
  // not copies.
  for (size_t i = 0; i < contents_.texts.size(); ++i) index_.emplace(contents_.texts[i].key, i);
  return true;
}

const textfile::Text* CookedTexts::find(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &contents_.texts[it->second];
}

void CookedTexts::clear() {
  index_.clear();
  contents_ = {};
  if (map_) munmap(const_cast<char*>(map_), mapBytes_);
  // Reset so that another clear(), such as the destructor's, doesn't unmap twice.
  map_ = nullptr;
  mapBytes_ = 0;
}

}  // namespace s2d
