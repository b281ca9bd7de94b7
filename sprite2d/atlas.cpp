/*
 * Reads cooked sprite atlases: a JSON description of the frames and, for each scale, a file with
 * every frame's pixels packed by LZ4. open() checks both files and builds the frame table without
 * unpacking anything; decodeFrame() then reads one block and unpacks it into the caller's memory,
 * and load() does so for all frames into one surface. The small readers throw Reject on a bad
 * description, which open() turns into an error text and nullopt. Frames stay sorted by name
 * because find() searches by halving.
 */
#include "sprite2d/atlas.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/files.h"
#include "sprite2d/atlas_format.h"

namespace s2d {

// Pixels are copied byte for byte into 32-bit ARGB values, which in little-endian memory lie as B,
// G, R, A; the other byte order would swap the channels.
static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "cooked atlases hold the pixels of a little-endian machine");

namespace {

using nlohmann::json;

// Why a cooked file was refused; the caller adds the file's name.
struct Reject {
  std::string why;
};

// The result refers into `object`, so it lasts only as long as the parsed document. `where` is the
// path used in messages, as in `frames.hero: missing "w"`.
const json& member(const json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) throw Reject{where + ": missing \"" + key + "\""};
  return *it;
}

float positiveNumber(const json& object, const char* key, const std::string& where) {
  const json& v = member(object, key, where);
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() <= 0)
    throw Reject{where + "." + key + ": expected a positive number"};
  return v.get<float>();
}

// Any finite pair is accepted, including negative values and points outside the frame.
void readPivot(const json& frame, const std::string& where, AtlasFrame& out) {
  const json& v = member(frame, "pivot", where);
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
      !std::isfinite(v[0].get<double>()) || !std::isfinite(v[1].get<double>()))
    throw Reject{where + ".pivot: expected [px, py]"};
  out.pivotX = v[0].get<float>();
  out.pivotY = v[1].get<float>();
}

SDL_Rect readRect(const json& frame, const char* key, const std::string& where) {
  const json& v = member(frame, key, where);
  const auto isInt = [](const json& n) { return n.is_number_integer(); };
  if (!v.is_array() || v.size() != 4 || !std::all_of(v.begin(), v.end(), isInt))
    throw Reject{where + "." + key + ": expected [x, y, w, h] in whole pixels"};
  const long long x = v[0].get<long long>(), y = v[1].get<long long>();
  const long long w = v[2].get<long long>(), h = v[3].get<long long>();
  // The far edges may touch 65536: x 65000 with w 536 passes, w 537 does not. Empty rectangles are
  // refused here, while readCore() takes them to mean none.
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > 65536 || y + h > 65536)
    throw Reject{where + "." + key + ": not a rectangle in an atlas"};
  return SDL_Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

// Tests only the right and bottom edges, relying on readRect() having refused negative positions.
void checkInside(const SDL_Rect& r, int width, int height, const std::string& where) {
  if (r.x + r.w > width || r.y + r.h > height)
    throw Reject{where + ": [" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
                 ", " + std::to_string(r.h) + "] lies outside the " + std::to_string(width) + "x" +
                 std::to_string(height) + " image"};
}

bool readOpaque(const json& frame, int scale, const std::string& where) {
  const json& v = member(frame, "opaque", where);
  if (!v.is_array() || v.size() != 2 || !v[0].is_boolean() || !v[1].is_boolean())
    throw Reject{where + ".opaque: expected [at 1x, at 2x], two booleans"};
  // Scale 1 picks element 0 and scale 2 element 1. The index is unchecked, so `scale` must already
  // be 1 or 2, which open() ensures.
  return v[static_cast<size_t>(scale - 1)].get<bool>();
}

// Optional (older tables lack it): [[x, y, w, h] at 1x, [x, y, w, h] at 2x],
// inside the frame; w or h 0 for none.
SDL_Rect readCore(const json& frame, int scale, const SDL_Rect& rect, const std::string& where) {
  auto it = frame.find("core");
  // A missing core gives the same all-zero rectangle as an empty one.
  if (it == frame.end()) return {};
  const json& v = *it;
  const auto isRect = [](const json& r) {
    return r.is_array() && r.size() == 4 &&
           std::all_of(r.begin(), r.end(), [](const json& n) { return n.is_number_integer() && n.get<long long>() >= 0; });
  };
  if (!v.is_array() || v.size() != 2 || !isRect(v[0]) || !isRect(v[1]))
    throw Reject{where + ".core: expected [at 1x, at 2x], two [x, y, w, h] of whole numbers"};
  const json& r = v[static_cast<size_t>(scale - 1)];
  const long long x = r[0].get<long long>(), y = r[1].get<long long>(), w = r[2].get<long long>(),
                  h = r[3].get<long long>();
  // Tested before the bounds, so the position of an empty core does not matter.
  if (w == 0 || h == 0) return {};
  // The core is measured from the frame's own corner, not the atlas's. x and y are tested first so
  // the subtractions can't go negative, and x + w is never formed, as it could overflow with huge
  // values. In a frame 100 wide, x 30 allows w up to 70.
  if (x > rect.w || y > rect.h || w > rect.w - x || h > rect.h - y) throw Reject{where + ".core: lies outside the frame"};
  return SDL_Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

std::vector<AtlasFrame> readFrames(const json& root, const std::string& collection, int scale,
                                   const atlasfile::Header& image) {
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  if (!root.is_object()) throw Reject{"expected a JSON object"};
  const json& name = member(root, "collection", "root");
  if (!name.is_string()) throw Reject{"collection: expected a string"};
  // Catches a description saved under another collection's file name.
  if (name.get<std::string>() != collection)
    throw Reject{"describes collection \"" + name.get<std::string>() + "\", not \"" + collection + "\""};
  const json& version = member(root, "version", "root");
  if (!version.is_number_integer() || version.get<long long>() != 2)
    throw Reject{"version: expected 2, found " + version.dump()};
  const json& frames = member(root, "frames", "root");
  if (!frames.is_object()) throw Reject{"frames: expected an object"};

  const char* rectKey = scale == 1 ? "rect1" : "rect2";
  std::vector<AtlasFrame> out;
  for (const auto& [frameName, frame] : frames.items()) {
    const std::string where = "frames." + frameName;
    if (!frame.is_object()) throw Reject{where + ": expected an object"};
    AtlasFrame f;
    f.name = frameName;
    f.width = positiveNumber(frame, "w", where);
    f.height = positiveNumber(frame, "h", where);
    readPivot(frame, where, f);
    f.opaque = readOpaque(frame, scale, where);
    // Both rects must be sound even though only one is used at this scale.
    const SDL_Rect rects[2] = {readRect(frame, "rect1", where), readRect(frame, "rect2", where)};
    f.rect = rects[scale - 1];
    // Only the rectangle of this scale can be held against the image, as the opened file holds
    // that scale alone.
    checkInside(f.rect, width, height, where + "." + rectKey);
    f.core = readCore(frame, scale, f.rect, where);
    // Description and pixel file are joined by rectangle alone: all four numbers must agree, and a
    // frame one pixel off is refused. Frames with equal rectangles share one block.
    const auto same = [&](const atlasfile::Block& b) {
      return static_cast<int>(b.x) == f.rect.x && static_cast<int>(b.y) == f.rect.y &&
             static_cast<int>(b.w) == f.rect.w && static_cast<int>(b.h) == f.rect.h;
    };
    const auto block = std::find_if(image.blocks.begin(), image.blocks.end(), same);
    if (block == image.blocks.end()) throw Reject{where + "." + rectKey + ": the image file has no pixels for it"};
    // This position is later used in the atlas's own blocks_, which open() fills in the same order
    // as image.blocks; changing either order would give frames the wrong pixels.
    f.block = static_cast<size_t>(block - image.blocks.begin());
    out.push_back(std::move(f));
  }
  // nlohmann's object is a sorted map already; sorting again keeps find()
  // honest should that ever change.
  std::sort(out.begin(), out.end(), [](const AtlasFrame& a, const AtlasFrame& b) { return a.name < b.name; });
  return out;
}

// `error` may be null, in which case the message is dropped.
void fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

}  // namespace

std::string Atlas::pixelFileName(const std::string& collection, int scale) {
  return collection + "@" + std::to_string(scale) + "x.atlas";
}

std::optional<Atlas> Atlas::open(const std::filesystem::path& cookedArtDir, const std::string& collection, int scale,
                                 std::string* error) {
  const std::filesystem::path jsonPath = cookedArtDir / (collection + ".json");
  const std::filesystem::path pixelPath = cookedArtDir / pixelFileName(collection, scale);
  // Has to come before readFrames(), where the scale becomes an array index.
  if (scale != 1 && scale != 2) {
    fail(error, pixelPath.string() + ": atlases are cooked at scale 1 or 2, not " + std::to_string(scale));
    return std::nullopt;
  }

  // Both files through the regular-file check: a FIFO would hang the start,
  // a link to a device grow memory without end.
  std::string text, why;
  switch (eng::readRegularFile(jsonPath, kMaxAtlasDescriptionBytes, &text, &why)) {
    case eng::ReadResult::Ok:
      break;
    case eng::ReadResult::Absent:
      fail(error, jsonPath.string() + ": cannot open the atlas description");
      return std::nullopt;
    case eng::ReadResult::Refused:
      fail(error, "atlas description " + why);
      return std::nullopt;
  }
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    fail(error, jsonPath.string() + ": not valid JSON");
    return std::nullopt;
  }

  uint64_t fileBytes = 0;
  eng::ReadResult looked = eng::checkRegularFile(pixelPath, kMaxAtlasImageBytes, &fileBytes, &why);
  std::ifstream pixels;
  // Opened only after the check has passed, since opening is the step that could hang.
  if (looked == eng::ReadResult::Ok) pixels.open(pixelPath, std::ios::binary);
  if (!pixels.is_open() || !pixels) {
    // A refusal carries its own reason; a missing file and a failed open share the general
    // message.
    fail(error, looked == eng::ReadResult::Refused ? "atlas image " + why : pixelPath.string() + ": cannot open the atlas image");
    return std::nullopt;
  }
  unsigned char start[atlasfile::kHeaderBytes] = {};
  atlasfile::Header header;
  uint32_t blocks = 0;
  // Set before the read: if the read fails, decodeStart() is not called and this text is what gets
  // reported. The frame table below works the same way.
  why = "too short for its header";
  bool ok = pixels.read(reinterpret_cast<char*>(start), sizeof start) &&
            atlasfile::decodeStart(start, header, blocks, &why);
  if (ok) {
    std::vector<unsigned char> table(size_t{blocks} * atlasfile::kEntryBytes);
    why = "too short for its frame table";
    // The file's size goes along so the table can be judged against what the file really holds.
    ok = pixels.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size())) &&
         atlasfile::decodeTable(table.data(), blocks, fileBytes, header, &why);
  }
  if (!ok) {
    fail(error, pixelPath.string() + ": " + why);
    return std::nullopt;
  }

  Atlas atlas;
  atlas.collection_ = collection;
  atlas.scale_ = scale;
  atlas.width_ = static_cast<int>(header.width);
  atlas.height_ = static_cast<int>(header.height);
  atlas.pixelFile_ = pixelPath;
  // Only the place and packed size of each block are kept; the pixels stay on disk until
  // decodeFrame() asks for them.
  for (const atlasfile::Block& b : header.blocks) atlas.blocks_.push_back({b.offset, b.packedBytes});
  try {
    atlas.frames_ = readFrames(root, collection, scale, header);
  } catch (const Reject& r) {
    fail(error, jsonPath.string() + ": " + r.why);
    return std::nullopt;
  } catch (const json::exception& e) {
    // Values out of range for their type; the checks above should leave none.
    fail(error, jsonPath.string() + ": " + e.what());
    return std::nullopt;
  }
  return atlas;
}

bool Atlas::decodeFrame(const AtlasFrame& frame, void* pixels, int pitch, std::string* error) const {
  const std::string where = pixelFile_.string() + ": frame " + frame.name + ": ";
  // Four bytes per pixel: a 64x32 frame has rows of 256 bytes and 8192 bytes in all.
  const int rowBytes = frame.rect.w * 4;
  if (frame.block >= blocks_.size()) {
    fail(error, where + "not a frame of this atlas");
    return false;
  }
  // A larger pitch is fine and leaves the bytes between rows untouched; a smaller one would make
  // rows overwrite each other.
  if (pitch < rowBytes) {
    fail(error, where + "rows of " + std::to_string(pitch) + " bytes cannot hold it");
    return false;
  }
  const Block& block = blocks_[frame.block];
  // Each call opens the file anew, so the atlas keeps no stream or read position between calls.
  std::ifstream in(pixelFile_, std::ios::binary);
  std::string packed(block.packedBytes, '\0');
  in.seekg(static_cast<std::streamoff>(block.offset));
  if (!in.read(packed.data(), static_cast<std::streamsize>(packed.size()))) {
    fail(error, where + "cannot read its pixels");
    return false;
  }
  const size_t size = static_cast<size_t>(rowBytes) * static_cast<size_t>(frame.rect.h);
  // Rows that lie end to end take the pixels directly; others go through a buffer.
  std::string staging;
  char* out = static_cast<char*>(pixels);
  // With a buffer, the caller's memory is untouched when decoding fails; without one it may
  // already be partly written.
  if (pitch != rowBytes) {
    staging.resize(size);
    out = staging.data();
  }
  // The safe decoder never writes past `size`, whatever the file holds.
  const int got = LZ4_decompress_safe(packed.data(), out, static_cast<int>(packed.size()), static_cast<int>(size));
  // Exactly `size` bytes must come out. A negative result means LZ4 rejected the data, a smaller
  // one that the block held too few pixels.
  if (got != static_cast<int>(size)) {
    fail(error, where + (got < 0 ? "its pixels are corrupt" : "its pixels stop short"));
    return false;
  }
  if (pitch != rowBytes)
    for (int y = 0; y < frame.rect.h; ++y)
      std::memcpy(static_cast<char*>(pixels) + static_cast<ptrdiff_t>(y) * pitch,
                  staging.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes), static_cast<size_t>(rowBytes));
  return true;
}

std::optional<Atlas> Atlas::load(const std::filesystem::path& cookedArtDir, const std::string& collection, int scale,
                                 std::string* error) {
  std::optional<Atlas> atlas = open(cookedArtDir, collection, scale, error);
  if (!atlas) return std::nullopt;
  atlas->surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, atlas->width_, atlas->height_, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!atlas->surface_) {
    fail(error, atlas->pixelFile_.string() + ": cannot make a surface: " + SDL_GetError());
    return std::nullopt;
  }
  SDL_Surface* image = atlas->surface_.get();
  SDL_FillRect(image, nullptr, 0);  // the padding between frames stays clear
  for (const AtlasFrame& f : atlas->frames_) {
    // The frame's top-left pixel in bytes: with a pitch of 4096, x 10 and y 2 give 2 * 4096 + 10 *
    // 4 = 8232.
    char* at = static_cast<char*>(image->pixels) + static_cast<ptrdiff_t>(f.rect.y) * image->pitch + f.rect.x * 4;
    // The pitch passed is that of the whole surface, so the rows land at the right distance from
    // each other. One bad frame gives up the whole atlas.
    if (!atlas->decodeFrame(f, at, image->pitch, error)) return std::nullopt;
  }
  return atlas;
}

const AtlasFrame* Atlas::find(std::string_view frame) const {
  // lower_bound gives the first name not below the one sought, so equality still has to be tested:
  // among "a" and "c", looking for "b" lands on "c" and returns nullptr. The pointer refers into
  // frames_ and must not outlive it.
  const auto it = std::lower_bound(frames_.begin(), frames_.end(), frame,
                                   [](const AtlasFrame& f, std::string_view name) { return f.name < name; });
  return it != frames_.end() && it->name == frame ? &*it : nullptr;
}

// Copies of the names, in sorted order.
std::vector<std::string> Atlas::frameNames() const {
  std::vector<std::string> names;
  names.reserve(frames_.size());
  for (const AtlasFrame& f : frames_) names.push_back(f.name);
  return names;
}

}  // namespace s2d
