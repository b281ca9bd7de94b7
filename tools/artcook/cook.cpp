/*
 * Turns one folder of SVG files into two packed atlases, at 1x and 2x, plus a JSON description,
 * and optionally a preview sheet. cookCollection drives the steps in order: list and sort the
 * frames, load and rasterise them, apply pivots, pack and compose each scale, then write. The
 * sorted frame vector is the shared key: index i means the same frame in the vector, in both
 * layouts and in the atlas blocks, so it must not be reordered once packing starts. Helpers return
 * false or an empty result on failure, with the message carried into the report.
 */
#include "tools/artcook/cook.h"

#include <SDL.h>
#include <SDL_image.h>
#include <lz4hc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "sprite2d/atlas_format.h"
#include "tools/artcook/pack.h"
#include "tools/artcook/preview.h"
#include "tools/artcook/svg_source.h"

namespace fs = std::filesystem;

namespace artcook {
namespace {

// Lets unique_ptr release a surface through SDL, so the early returns below need no cleanup of
// their own.
struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, FreeSurface>;

// Owns its two rasters and so can be moved but not copied. The raster for a scale sits at index
// scale - 1.
struct Frame {
  std::string name;
  fs::path source;
  SvgSize size;
  Surface raster[2];  // at 1x and 2x
  // Fractions of the frame's width and height; a frame that pivots.json does not name keeps this
  // centre.
  double pivot[2] = {0.5, 0.5};
};

// An empty file gives an empty string, not nullopt, so it is the caller's parsing that has to
// judge it.
std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Exactly w x h in ARGB8888: the rasteriser rounds its own size up, so it can
// come out a pixel larger than asked.
Surface rasterise(const std::string& text, int w, int h, std::string* error) {
  // This borrows the bytes of text without copying them, so text must outlive rw.
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
  if (!rw) {
    *error = std::string("cannot read from memory: ") + SDL_GetError();
    return nullptr;
  }
  Surface raw(IMG_LoadSizedSVG_RW(rw, w, h));
  // The loader leaves the stream open, so it is closed here, before the result is tested, to cover
  // both outcomes.
  SDL_RWclose(rw);
  if (!raw) {
    *error = std::string("SDL2_image cannot rasterise it: ") + SDL_GetError();
    return nullptr;
  }
  Surface out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!out) {
    *error = std::string("cannot make a surface: ") + SDL_GetError();
    return nullptr;
  }
  // Any pixel the raster does not reach stays fully transparent.
  SDL_FillRect(out.get(), nullptr, 0);
  // Without this the blit would blend onto the empty surface and darken the colour of translucent
  // pixels; NONE copies all four channels as they are. Anything beyond w x h is clipped at the
  // right and bottom.
  SDL_SetSurfaceBlendMode(raw.get(), SDL_BLENDMODE_NONE);
  if (SDL_BlitSurface(raw.get(), nullptr, out.get(), nullptr) != 0) {
    *error = std::string("cannot convert the raster: ") + SDL_GetError();
    return nullptr;
  }
  return out;
}

bool fullyTransparent(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    // Rows are stepped by pitch, which counts bytes and may exceed w * 4. In ARGB8888 the top byte
    // of each pixel is its alpha.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if (row[x] >> 24) return false;
  }
  return true;
}

bool fullyOpaque(const SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) != 0xff) return false;
  }
  return true;
}

// The largest rectangle of fully opaque pixels, [x, y, w, h] in the frame
// ([0, 0, 0, 0] when there is none): a renderer without a GPU need not draw
// what lies wholly under it.
PackRect opaqueCore(const SDL_Surface* s) {
  // Row by row, the run of opaque pixels ending at each column makes a
  // histogram; the largest rectangle under it, over all rows, is the answer.
  std::vector<int> run(static_cast<size_t>(s->w), 0);
  // Holds columns whose runs strictly increase from bottom to top, each still waiting for a
  // shorter run on its right to end its rectangle.
  std::vector<int> stack;
  PackRect best{0, 0, 0, 0};
  long long bestArea = 0;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    // One opaque pixel lengthens the column's run by one; any other alpha resets it to 0.
    for (int x = 0; x < s->w; ++x) run[static_cast<size_t>(x)] = (row[x] >> 24) == 0xff ? run[static_cast<size_t>(x)] + 1 : 0;
    stack.clear();
    // Goes one column past the end with height 0, which pops every column still waiting. With runs
    // 2, 3, 3, column 2 pops column 1 for an area of 3 x 1; at x = 3 column 2 pops with left = 1,
    // giving 3 x 2 = 6, and column 0 then gives 2 x 3 = 6, which does not replace it.
    for (int x = 0; x <= s->w; ++x) {
      const int h = x < s->w ? run[static_cast<size_t>(x)] : 0;
      while (!stack.empty() && run[static_cast<size_t>(stack.back())] >= h) {
        const int top = run[static_cast<size_t>(stack.back())];
        stack.pop_back();
        // The column now on top of the stack is the nearest one to the left with a shorter run, so
        // the rectangle starts just after it.
        const int left = stack.empty() ? 0 : stack.back() + 1;
        const long long area = static_cast<long long>(top) * (x - left);
        if (area > bestArea) {
          bestArea = area;
          // Row y is the bottom row: with y = 4 and a run of 3 the rectangle starts at row 2.
          best = PackRect{left, y - top + 1, x - left, top};
        }
      }
      stack.push_back(x);
    }
  }
  return best;
}

// Each scale is rounded from the source size on its own, so 2x is not always twice 1x: 10.5 gives
// 11 and 21. The floor of 1 keeps a tiny frame from becoming an empty surface, which packAtlas
// would refuse.
int pixelsAt(double size, int scale) { return std::max(1, static_cast<int>(std::lround(size * scale))); }

bool loadFrame(Frame& frame, CookReport& report) {
  const std::string file = frame.source.string();
  const std::optional<std::string> text = readFile(frame.source);
  if (!text) {
    report.error = file + ": cannot read the file";
    return false;
  }
  std::string why;
  const std::optional<SvgSize> size = readSvgSize(*text, &why);
  if (!size) {
    report.error = file + ": " + why;
    return false;
  }
  frame.size = *size;
  // Refuse before rasterising: a typo such as width="96000" would otherwise
  // ask for gigabytes.
  if (pixelsAt(size->width, 2) > kMaxAtlasSide || pixelsAt(size->height, 2) > kMaxAtlasSide) {
    report.error = file + ": " + std::to_string(pixelsAt(size->width, 2)) + "x" +
                   std::to_string(pixelsAt(size->height, 2)) + " pixels at 2x is larger than an atlas (" +
                   std::to_string(kMaxAtlasSide) + " a side)";
    return false;
  }
  // These are added before rasterising, so they are in the report even if that fails.
  for (const std::string& message : lintSvg(*text)) report.warnings.push_back(file + ": " + message);
  for (int scale : {1, 2}) {
    frame.raster[scale - 1] = rasterise(*text, pixelsAt(size->width, scale), pixelsAt(size->height, scale), &why);
    if (!frame.raster[scale - 1]) {
      report.error = file + ": " + why;
      return false;
    }
  }
  if (fullyTransparent(frame.raster[0].get())) report.warnings.push_back(file + ": draws nothing at 1x");
  return true;
}

// pivots.json: { "frame": [px, py] }, fractions of the frame from its top-left.
bool applyPivots(const fs::path& file, std::vector<Frame>& frames, CookReport& report) {
  const std::optional<std::string> text = readFile(file);
  if (!text) {
    report.error = file.string() + ": cannot read the file";
    return false;
  }
  nlohmann::json pivots;
  try {
    pivots = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error& e) {
    report.error = file.string() + ": not valid JSON: " + e.what();
    return false;
  }
  if (!pivots.is_object()) {
    report.error = file.string() + ": expected an object of frame name to [px, py]";
    return false;
  }
  // A name without a frame is an error, so a renamed SVG cannot silently lose its pivot. Values
  // outside 0 to 1 are accepted, which allows a pivot outside the frame.
  for (const auto& [name, value] : pivots.items()) {
    auto frame = std::find_if(frames.begin(), frames.end(), [&](const Frame& f) { return f.name == name; });
    if (frame == frames.end()) {
      report.error = file.string() + ": \"" + name + "\" is not a frame of this collection";
      return false;
    }
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number() ||
        !std::isfinite(value[0].get<double>()) || !std::isfinite(value[1].get<double>())) {
      report.error = file.string() + ": \"" + name + "\" must be [px, py], two numbers";
      return false;
    }
    frame->pivot[0] = value[0].get<double>();
    frame->pivot[1] = value[1].get<double>();
  }
  return true;
}

// Four plain numbers in braces become a JSON array, [x, y, w, h].
nlohmann::ordered_json rectJson(const PackRect& r) { return {r.x, r.y, r.w, r.h}; }

// One frame a line: readable, and a changed frame shows as a one-line diff.
std::string describe(const std::string& collection, const std::vector<Frame>& frames,
                     const PackLayout (&layouts)[2]) {
  // File names may hold bytes that are not valid UTF-8; with this handler dump substitutes a
  // replacement character where it would otherwise throw.
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  std::string text = "{\n  \"collection\": " + nlohmann::json(collection).dump(-1, ' ', false, kReplace) +
                     ",\n  \"version\": " + std::to_string(kFormatVersion) + ",\n  \"frames\": {";
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    // w and h come from the SVG's own size, not from the rounded rasters, so they are the same for
    // both scales: a width of 250 is written as 2.5. The ordered type keeps the keys in this
    // order.
    const nlohmann::ordered_json entry = {{"w", f.size.width / 100.0},
                                          {"h", f.size.height / 100.0},
                                          {"pivot", {f.pivot[0], f.pivot[1]}},
                                          {"rect1", rectJson(layouts[0].rects[i])},
                                          {"rect2", rectJson(layouts[1].rects[i])},
                                          {"opaque", {fullyOpaque(f.raster[0].get()), fullyOpaque(f.raster[1].get())}},
                                          {"core", {rectJson(opaqueCore(f.raster[0].get())), rectJson(opaqueCore(f.raster[1].get()))}}};
    text += (i ? ",\n    " : "\n    ") + nlohmann::json(f.name).dump(-1, ' ', false, kReplace) + ": " +
            entry.dump(-1, ' ', false, kReplace);
  }
  return text + "\n  }\n}\n";
}

// Repeats a frame's edge pixels one pixel out into the padding. A renderer
// that samples a scaled or fractionally placed frame a little past its edge
// then finds the edge's own colour, not transparency: backdrop tiles meet
// without a hairline seam. The padding leaves room for both neighbours' rings.
void extrude(SDL_Surface* src, const SDL_Rect& at, SDL_Surface* atlas) {
  const int w = at.w, h = at.h;
  struct Strip {
    SDL_Rect from;
    int x, y;
  };
  // Four edges, then four corners of one pixel each. For a 10 x 6 frame at (20, 4) the strips land
  // on columns 19 and 30 and rows 3 and 10.
  const Strip strips[] = {
      {{0, 0, 1, h}, at.x - 1, at.y},         {{w - 1, 0, 1, h}, at.x + w, at.y},
      {{0, 0, w, 1}, at.x, at.y - 1},         {{0, h - 1, w, 1}, at.x, at.y + h},
      {{0, 0, 1, 1}, at.x - 1, at.y - 1},     {{w - 1, 0, 1, 1}, at.x + w, at.y - 1},
      {{0, h - 1, 1, 1}, at.x - 1, at.y + h}, {{w - 1, h - 1, 1, 1}, at.x + w, at.y + h},
  };
  for (Strip s : strips) {
    SDL_Rect to{s.x, s.y, s.from.w, s.from.h};
    SDL_BlitSurface(src, &s.from, atlas, &to);  // clipped at the atlas's own edges
  }
}

Surface compose(const std::vector<Frame>& frames, const PackLayout& layout, int scale, std::string* error) {
  Surface atlas(SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!atlas) {
    *error = std::string("cannot make the atlas surface: ") + SDL_GetError();
    return nullptr;
  }
  SDL_FillRect(atlas.get(), nullptr, 0);
  for (size_t i = 0; i < frames.size(); ++i) {
    SDL_Surface* src = frames[i].raster[scale - 1].get();
    const PackRect& r = layout.rects[i];
    SDL_Rect at{r.x, r.y, r.w, r.h};
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    // The blit writes the clipped rectangle back into at. The layout's width and height enclose
    // every frame, so nothing is clipped and extrude gets the same position.
    if (SDL_BlitSurface(src, nullptr, atlas.get(), &at) != 0) {
      *error = std::string("cannot copy ") + frames[i].name + " into the atlas: " + SDL_GetError();
      return nullptr;
    }
    extrude(src, at, atlas.get());
  }
  return atlas;
}

// Each frame's pixels as the game's texture holds them, a block of its own,
// compressed once here at the strongest level so that loading a frame is
// only a fast decompression.
bool writePixels(const SDL_Surface* atlas, const PackLayout& layout, const fs::path& path, std::string* error) {
  s2d::atlasfile::Header header;
  header.width = static_cast<uint32_t>(atlas->w);
  header.height = static_cast<uint32_t>(atlas->h);
  std::string blocks;
  for (const PackRect& r : layout.rects) {
    // Copies the frame's own rectangle row by row into a tight buffer without the atlas pitch.
    // loadFrame caps a side at 4096, so the most is 4096 * 4096 * 4 = 67108864 bytes, which fits
    // the int that LZ4 takes.
    const size_t rowBytes = static_cast<size_t>(r.w) * 4;
    std::string pixels(rowBytes * static_cast<size_t>(r.h), '\0');
    for (int y = 0; y < r.h; ++y)
      std::memcpy(pixels.data() + static_cast<size_t>(y) * rowBytes,
                  static_cast<const char*>(atlas->pixels) + static_cast<ptrdiff_t>(r.y + y) * atlas->pitch + r.x * 4,
                  rowBytes);
    std::string packed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(pixels.size()))), '\0');
    const int packedBytes = LZ4_compress_HC(pixels.data(), packed.data(), static_cast<int>(pixels.size()),
                                            static_cast<int>(packed.size()), LZ4HC_CLEVEL_MAX);
    if (packedBytes <= 0) {
      *error = path.string() + ": cannot compress the pixels";
      return false;
    }
    blocks.append(packed.data(), static_cast<size_t>(packedBytes));
    // Blocks are appended in this same order, so a block begins at the sum of the packed sizes
    // before it.
    header.blocks.push_back({static_cast<uint32_t>(r.x), static_cast<uint32_t>(r.y), static_cast<uint32_t>(r.w),
                             static_cast<uint32_t>(r.h), static_cast<uint32_t>(packedBytes)});
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << s2d::atlasfile::encodeHeader(header) << blocks;
  // Flushing here brings a write error to light while it can still be reported; the destructor
  // would swallow it.
  if (!out.flush()) {
    *error = path.string() + ": cannot write";
    return false;
  }
  return true;
}

// Written beside the target and renamed at the end, so an interrupted cook
// never leaves a half-written atlas that looks finished.
fs::path partPath(const fs::path& target) { return fs::path(target.string() + ".part"); }

}  // namespace

// main runs one call per folder, each on its own thread, so nothing here may rely on shared
// mutable state. Both atlases and the JSON are complete in memory before the output folder is
// touched.
bool cookCollection(const fs::path& collectionDir, const fs::path& outDir, const CookOptions& options,
                    CookReport& report) {
  const std::string collection = collectionDir.filename().string();
  std::error_code ec;

  std::vector<Frame> frames;
  for (const fs::directory_entry& entry : fs::directory_iterator(collectionDir, ec)) {
    // The match is exact, so a file ending in .SVG is skipped.
    if (entry.is_regular_file() && entry.path().extension() == ".svg") {
      Frame frame;
      frame.name = entry.path().stem().string();
      frame.source = entry.path();
      frames.push_back(std::move(frame));
    }
  }
  if (ec) {
    report.error = collectionDir.string() + ": cannot list the folder: " + ec.message();
    return false;
  }
  if (frames.empty()) {
    report.warnings.push_back(collectionDir.string() + ": no .svg frames, nothing cooked");
    return true;
  }
  // Directory order is unspecified; sorting by name makes the layout and the JSON repeatable.
  std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.name < b.name; });

  for (Frame& frame : frames)
    if (!loadFrame(frame, report)) return false;
  const fs::path pivotsFile = collectionDir / "pivots.json";
  if (fs::exists(pivotsFile) && !applyPivots(pivotsFile, frames, report)) return false;

  PackLayout layouts[2];
  Surface atlases[2];
  for (int scale : {1, 2}) {
    std::vector<PackSize> sizes;
    // Sizes come from the actual rasters, so the packed rectangles match the pixels that compose
    // copies. Each scale is packed separately, and the 2x positions need not be double the 1x
    // ones.
    for (const Frame& f : frames) sizes.push_back({f.raster[scale - 1]->w, f.raster[scale - 1]->h});
    std::optional<PackLayout> layout = packAtlas(sizes, kPadding, kMaxAtlasSide);
    if (!layout) {
      report.error = collectionDir.string() + ": the frames do not fit in a " + std::to_string(kMaxAtlasSide) +
                     " x " + std::to_string(kMaxAtlasSide) + " atlas at " + std::to_string(scale) +
                     "x; split the collection";
      return false;
    }
    layouts[scale - 1] = std::move(*layout);
    std::string why;
    atlases[scale - 1] = compose(frames, layouts[scale - 1], scale, &why);
    if (!atlases[scale - 1]) {
      report.error = collectionDir.string() + ": " + why;
      return false;
    }
  }

  const std::string json = describe(collection, frames, layouts);

  fs::create_directories(outDir, ec);
  if (ec) {
    report.error = outDir.string() + ": cannot create the folder: " + ec.message();
    return false;
  }
  const fs::path targets[3] = {outDir / (collection + "@1x.atlas"), outDir / (collection + "@2x.atlas"),
                               outDir / (collection + ".json")};
  for (int scale : {1, 2})
    if (!writePixels(atlases[scale - 1].get(), layouts[scale - 1], partPath(targets[scale - 1]), &report.error))
      return false;
  {
    // The enclosing block closes the file before the renames, since some systems refuse to rename
    // an open file.
    std::ofstream out(partPath(targets[2]), std::ios::binary | std::ios::trunc);
    out << json;
    if (!out.flush()) {
      report.error = partPath(targets[2]).string() + ": cannot write";
      return false;
    }
  }
  // Renaming starts only after all three part files are written, and it replaces the previous
  // cook's files.
  for (const fs::path& target : targets) {
    fs::rename(partPath(target), target, ec);
    if (ec) {
      report.error = target.string() + ": cannot replace: " + ec.message();
      return false;
    }
  }

  // Set only on this path; main skips the summary line when frames is still 0, as for an empty
  // folder.
  report.frames = static_cast<int>(frames.size());
  report.width1 = layouts[0].width;
  report.height1 = layouts[0].height;
  report.width2 = layouts[1].width;
  report.height2 = layouts[1].height;

  if (!options.previewDir.empty()) {
    // Borrowed pointers; frames still owns the surfaces. The outputs are already in place, so a
    // failed preview is only a warning.
    std::vector<SDL_Surface*> sheet;
    for (const Frame& f : frames) sheet.push_back(f.raster[0].get());
    fs::create_directories(options.previewDir, ec);
    std::string why;
    if (!writePreview(sheet, options.previewDir / ("preview_" + collection + ".png"), &why))
      report.warnings.push_back(why);
  }
  return true;
}

}  // namespace artcook
