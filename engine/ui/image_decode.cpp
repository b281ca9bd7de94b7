#include "engine/ui/image_decode.h"

#include <SDL_image.h>
#include <gif_lib.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>

#include "engine/engine.h"
#include "engine/worker_library.h"
#include "runtime_libraries.h"

namespace eng {

namespace {

uint32_t be16(std::string_view b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 8) | static_cast<uint8_t>(b[at + 1]);
}
uint32_t be32(std::string_view b, size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
uint32_t le16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}

std::optional<ImageSize> pngSize(std::string_view b) {
  // Signature, then the IHDR chunk first of all.
  if (b.size() < 24 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8) || b.substr(12, 4) != "IHDR")
    return std::nullopt;
  uint32_t w = be32(b, 16), h = be32(b, 20);
  if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
  return ImageSize{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<ImageSize> jpegSize(std::string_view b) {
  // SOI and the first marker's FF: what the JPEG decoder itself looks for.
  if (b.size() < 4 || static_cast<uint8_t>(b[0]) != 0xFF || static_cast<uint8_t>(b[1]) != 0xD8 ||
      static_cast<uint8_t>(b[2]) != 0xFF)
    return std::nullopt;
  size_t at = 2;
  // Walk the marker segments up to the first start-of-frame.
  while (at + 4 <= b.size()) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) return std::nullopt;
    uint8_t marker = static_cast<uint8_t>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    uint32_t len = be16(b, at + 2);
    if (len < 2) return std::nullopt;
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) return std::nullopt;
      uint32_t h = be16(b, at + 5), w = be16(b, at + 7);
      if (w == 0 || h == 0) return std::nullopt;
      return ImageSize{static_cast<int>(w), static_cast<int>(h)};
    }
    at += 2 + len;
  }
  return std::nullopt;
}

std::optional<ImageSize> gifSize(std::string_view b) {
  if (b.size() < 10 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a")) return std::nullopt;
  uint32_t w = le16(b, 6), h = le16(b, 8);
  if (w == 0 || h == 0) return std::nullopt;
  return ImageSize{static_cast<int>(w), static_cast<int>(h)};
}

enum class Format { Png, Jpeg, Gif };

std::string sizeRefused(uint32_t w, uint32_t h, int maxSide) {
  return std::to_string(w) + " x " + std::to_string(h) + " pixels is over " + std::to_string(maxSide) + " x " +
         std::to_string(maxSide);
}

// The decoder reads every frame of a GIF at the frame's own size, whatever
// the logical screen claims: each image descriptor is looked at, walking the
// blocks as the decoder does (a stray byte between blocks is skipped).
// Returns the first frame's size, which is the picture decoded.
std::string checkGifFrames(std::string_view b, int maxSide, ImageSize* first) {
  if (b.size() < 13) return "broken image: a GIF cut off in its header";
  uint8_t screenFlags = static_cast<uint8_t>(b[10]);
  size_t at = 13 + ((screenFlags & 0x80) ? 3u << ((screenFlags & 7) + 1) : 0u);
  auto skipSubBlocks = [&] {
    while (at < b.size()) {
      size_t n = static_cast<uint8_t>(b[at++]);
      if (n == 0) return;
      at += n;
    }
  };
  int frames = 0;
  while (at < b.size()) {
    uint8_t c = static_cast<uint8_t>(b[at]);
    if (c == 0x3B) break;  // trailer
    if (c == 0x21) {       // extension: label, then sub-blocks
      at += 2;
      skipSubBlocks();
      continue;
    }
    if (c != 0x2C) {
      ++at;
      continue;
    }
    if (at + 10 > b.size()) break;
    uint32_t left = le16(b, at + 1), top = le16(b, at + 3), w = le16(b, at + 5), h = le16(b, at + 7);
    uint8_t flags = static_cast<uint8_t>(b[at + 9]);
    if (w == 0 || h == 0) return "broken image: a GIF frame of no size";
    if (w > static_cast<uint32_t>(maxSide) || h > static_cast<uint32_t>(maxSide))
      return "a GIF frame of " + sizeRefused(w, h, maxSide);
    // Both refused since SDL2_image's GIF reader freed memory it never
    // allocated on such files; no encoder writes either.
    if (left + w > le16(b, 6) || top + h > le16(b, 8)) return "broken image: a GIF frame past its screen";
    at += 10 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u);  // local colours
    if (at < b.size() && (static_cast<uint8_t>(b[at]) < 2 || static_cast<uint8_t>(b[at]) > 8))
      return "broken image: a GIF frame's LZW code size is not 2 to 8";
    if (frames++ == 0) *first = {static_cast<int>(w), static_cast<int>(h)};
    ++at;
    skipSubBlocks();
  }
  if (frames == 0) return "broken image: a GIF without a frame";
  return {};
}

// Bytes of a PNG's filtered rows, as its header gives them (0 for a header
// no decoder accepts).
uint64_t pngRawBytes(std::string_view ihdr) {
  uint32_t w = be32(ihdr, 0), h = be32(ihdr, 4);
  unsigned depth = static_cast<uint8_t>(ihdr[8]), type = static_cast<uint8_t>(ihdr[9]);
  unsigned interlace = static_cast<uint8_t>(ihdr[12]);
  unsigned channels = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : type == 6 ? 4 : 0;
  bool depthOk = type == 3 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                 : type == 0 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                             : (depth == 8 || depth == 16);
  if (!channels || !depthOk || interlace > 1) return 0;
  const uint64_t bits = uint64_t{channels} * depth;
  auto rows = [bits](uint64_t pw, uint64_t ph) { return pw && ph ? ph * (1 + (pw * bits + 7) / 8) : 0; };
  if (!interlace) return rows(w, h);
  // Adam7: seven passes over sub-images, each row with its filter byte.
  static constexpr unsigned kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t total = 0;
  for (const auto& p : kPass) {
    uint64_t pw = w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0, ph = h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0;
    total += rows(pw, ph);
  }
  return total;
}

// Walks a PNG's chunks, inflates its image data against the size its header
// gives (stopping the moment it would unpack more) and copies out only the
// chunks the decoder needs: compressed text and colour profiles, which
// libpng would inflate too, never reach it.
std::string checkPng(std::string_view b, std::string* clean) {
  clean->assign(b.substr(0, 8));
  std::string idat;
  uint64_t raw = 0;
  size_t at = 8;
  bool first = true, end = false;
  while (at + 12 <= b.size()) {
    uint32_t len = be32(b, at);
    std::string_view type = b.substr(at + 4, 4);
    if (len > b.size() - at - 12) return "broken image: a PNG chunk runs past the file's end";
    std::string_view data = b.substr(at + 8, len);
    if (first) {
      if (type != "IHDR" || len != 13) return "broken image: no PNG header";
      if (!(raw = pngRawBytes(data))) return "broken image: a PNG header no decoder takes";
      first = false;
    }
    if (type == "IDAT") idat.append(data);
    if (type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT" || type == "IEND")
      clean->append(b.substr(at, 12 + len));
    at += 12 + len;
    if ((end = type == "IEND")) break;
  }
  if (first) return "broken image: no PNG header";
  // The decoder's reader, run out of bytes before the end chunk, went on
  // reading its last chunk again for ever.
  if (!end) return "broken image: a PNG cut off before its end";
  if (idat.empty()) return "broken image: a PNG without image data";

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "image data could not be unpacked";
  z.next_in = reinterpret_cast<Bytef*>(idat.data());
  z.avail_in = static_cast<uInt>(idat.size());
  unsigned char out[16384];
  uint64_t produced = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = out;
    z.avail_out = sizeof out;
    rc = inflate(&z, Z_NO_FLUSH);
    produced += sizeof out - z.avail_out;
    if (produced > raw) break;
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the data ends early: the decoder says what it makes of it
  }
  inflateEnd(&z);
  if (produced > raw)
    return "broken image: its data unpacks to more than the " + std::to_string(raw) + " bytes its size needs";
  if (rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) return "broken image: its data does not unpack";
  return {};
}

// SDL2_image (libpng, libjpeg, libtiff, libwebp, ... behind it) is opened on
// a worker rather than linked: it would cost every start milliseconds before
// main, and downloaded images come a round trip after the game's start.
// Only the decoder of the verified format is called: the library's own
// guess would hand bytes that pass no check to another of its loaders (an
// SVG behind a JPEG's first bytes, rasterised at whatever size it names).
decltype(&IMG_LoadPNG_RW) loadPng = nullptr;  // read only once imageLibrary().ready()
decltype(&IMG_LoadJPG_RW) loadJpeg = nullptr;

WorkerLibrary& imageLibrary() {
  static WorkerLibrary library(kImageLibrary, [](WorkerLibrary& l) {
    l.symbol("IMG_LoadPNG_RW", loadPng);
    l.symbol("IMG_LoadJPG_RW", loadJpeg);
  });
  return library;
}

// GIFs go to giflib, not SDL2_image: SDL2_image's GIF reader freed memory it
// never allocated on malformed LZW data that passes every check above (found
// by the icon fuzzer), and giflib reads one frame at a time, so only the
// first frame, the one shown, is ever decoded.
struct GifApi {
  decltype(&DGifOpen) open = nullptr;
  decltype(&DGifCloseFile) close = nullptr;
  decltype(&DGifGetRecordType) recordType = nullptr;
  decltype(&DGifGetImageDesc) imageDesc = nullptr;
  decltype(&DGifGetLine) line = nullptr;
  decltype(&DGifGetExtension) extension = nullptr;
  decltype(&DGifGetExtensionNext) extensionNext = nullptr;
  decltype(&DGifExtensionToGCB) toGcb = nullptr;
  decltype(&GifErrorString) errorString = nullptr;
} gif;  // read only once gifLibrary().ready()

WorkerLibrary& gifLibrary() {
  static WorkerLibrary library(kGifLibrary, [](WorkerLibrary& l) {
    l.symbol("DGifOpen", gif.open);
    l.symbol("DGifCloseFile", gif.close);
    l.symbol("DGifGetRecordType", gif.recordType);
    l.symbol("DGifGetImageDesc", gif.imageDesc);
    l.symbol("DGifGetLine", gif.line);
    l.symbol("DGifGetExtension", gif.extension);
    l.symbol("DGifGetExtensionNext", gif.extensionNext);
    l.symbol("DGifExtensionToGCB", gif.toGcb);
    l.symbol("GifErrorString", gif.errorString);
  });
  return library;
}

// The library that decodes these bytes: giflib for a GIF, SDL2_image for the rest.
WorkerLibrary& libraryFor(std::string_view bytes) { return gifSize(bytes) ? gifLibrary() : imageLibrary(); }

struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

std::string gifProblem(int code) {
  const char* text = gif.errorString(code);
  return std::string("broken image: ") + (text ? text : "GIF error " + std::to_string(code));
}

// The first frame of a GIF whose frames checkGifFrames passed, as ARGB
// pixels at the frame's own size: its colours from its own table or the
// screen's, the transparent index of the control block before it (if any)
// clear. An index past the colour table is clear too. `checked` is the
// first frame's size as checkGifFrames read it: nothing else is allocated.
std::shared_ptr<Texture> decodeGifFirstFrame(std::string_view bytes, ImageSize checked, std::string* why) {
  struct Reader {
    std::string_view bytes;
    size_t at = 0;
  } reader{bytes};
  auto read = [](GifFileType* file, GifByteType* into, int length) -> int {
    auto* r = static_cast<Reader*>(file->UserData);
    size_t n = std::min(static_cast<size_t>(std::max(length, 0)), r->bytes.size() - r->at);
    std::memcpy(into, r->bytes.data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
  };
  int error = 0;
  GifFileType* file = gif.open(&reader, read, &error);
  if (!file) {
    *why = gifProblem(error);
    return nullptr;
  }
  auto close = [&] { gif.close(file, &error); };
  auto fail = [&](int code) -> std::shared_ptr<Texture> {
    *why = gifProblem(code);
    close();
    return nullptr;
  };
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (gif.recordType(file, &type) == GIF_ERROR) return fail(file->Error);
    if (type == TERMINATE_RECORD_TYPE) {
      *why = "broken image: a GIF without a frame";
      close();
      return nullptr;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (gif.extension(file, &code, &block) == GIF_ERROR) return fail(file->Error);
      GraphicsControlBlock control{};
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && gif.toGcb(block[0], block + 1, &control) == GIF_OK)
        transparent = control.TransparentColor;
      while (block)
        if (gif.extensionNext(file, &block) == GIF_ERROR) return fail(file->Error);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (gif.imageDesc(file) == GIF_ERROR) return fail(file->Error);
    const GifImageDesc& frame = file->Image;
    if (frame.Width != checked.width || frame.Height != checked.height) {
      *why = "broken image: its header gives another size";
      close();
      return nullptr;
    }
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : file->SColorMap;
    if (!colours || !colours->Colors || colours->ColorCount <= 0) {
      *why = "broken image: a GIF frame without colours";
      close();
      return nullptr;
    }
    std::shared_ptr<Texture> texture = Texture::create(frame.Width, frame.Height);
    if (!texture) {
      *why = "image could not be made into a texture";
      close();
      return nullptr;
    }
    SDL_Surface* s = texture->surface();
    std::vector<GifPixelType> row(static_cast<size_t>(frame.Width));
    // An interlaced frame's rows come in four passes.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = frame.Interlace ? kStart[pass] : 0; y < frame.Height; y += frame.Interlace ? kStep[pass] : 1) {
        if (gif.line(file, row.data(), frame.Width) == GIF_ERROR) return fail(file->Error);
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
        for (int x = 0; x < frame.Width; ++x) {
          int index = row[x];
          if (index == transparent || index >= colours->ColorCount) {
            out[x] = 0;
            continue;
          }
          const GifColorType& c = colours->Colors[index];
          out[x] = 0xff000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
        }
      }
    }
    close();
    texture->touch();
    return texture;
  }
}

}  // namespace

void startImageDecoder() {
  imageLibrary().start();
  gifLibrary().start();
}

std::optional<ImageSize> peekImageSize(std::string_view bytes) {
  if (auto s = pngSize(bytes)) return s;
  if (auto s = jpegSize(bytes)) return s;
  return gifSize(bytes);
}

std::shared_ptr<Texture> decodeImage(std::string_view bytes, int maxSide, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  std::optional<ImageSize> size;
  Format format = Format::Png;
  if ((size = pngSize(bytes))) format = Format::Png;
  else if ((size = jpegSize(bytes))) format = Format::Jpeg;
  else if ((size = gifSize(bytes))) format = Format::Gif;
  else return fail("not a PNG, JPEG or GIF image");
  if (size->width > maxSide || size->height > maxSide)
    return fail(sizeRefused(static_cast<uint32_t>(size->width), static_cast<uint32_t>(size->height), maxSide));
  std::string clean;
  std::string_view decoded = bytes;
  if (format == Format::Png) {
    if (std::string problem = checkPng(bytes, &clean); !problem.empty()) return fail(problem);
    decoded = clean;
  } else if (format == Format::Gif) {
    if (std::string problem = checkGifFrames(bytes, maxSide, &*size); !problem.empty()) return fail(problem);
  }
  WorkerLibrary& library = libraryFor(bytes);
  if (!library.ready()) {
    // The details once; every image after that fails plainly.
    if (library.firstToReport()) return fail("image library missing (" + library.problem() + ")");
    return fail("image library missing");
  }
  if (format == Format::Gif) {
    std::string problem;
    std::shared_ptr<Texture> texture = decodeGifFirstFrame(bytes, *size, &problem);
    if (!texture) return fail(problem);
    return texture;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(decoded.data(), static_cast<int>(decoded.size()));
  if (!rw) return fail(std::string("broken image: ") + SDL_GetError());
  auto load = format == Format::Png ? loadPng : loadJpeg;
  std::unique_ptr<SDL_Surface, FreeSurface> surface(load(rw));
  SDL_RWclose(rw);
  if (!surface) return fail(std::string("broken image: ") + SDL_GetError());
  // The header may lie about the size; the decoded picture is what counts.
  if (surface->w != size->width || surface->h != size->height) return fail("broken image: its header gives another size");
  std::shared_ptr<Texture> texture = Texture::fromSurface(surface.get());
  if (!texture) return fail("image could not be made into a texture");
  return texture;
}

namespace {

// Above this many pixels a decode can take more than a frame (a 256 x 256
// PNG is about a millisecond); below it the thread would cost more than it saves.
constexpr int64_t kDecodeAtOncePixels = 256 * 256;

struct Decoded {
  std::shared_ptr<Texture> texture;
  std::string why;
};

// Decodes running on workers, handed back to their callers in the frame's
// late step, in the order they were started.
class ImageDecodes : public System {
 public:
  static constexpr int kOrder = system_order::kTweens - 1;
  explicit ImageDecodes(Engine&) {}
  void add(std::future<Decoded> job, ImageDone done) { jobs_.push_back({std::move(job), std::move(done)}); }
  void lateStep(float) override {
    while (!jobs_.empty() && jobs_.front().result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      Job job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
      Decoded d = job.result.get();
      job.done(std::move(d.texture), d.why);
    }
  }

 private:
  struct Job {
    std::future<Decoded> result;
    ImageDone done;
  };
  std::vector<Job> jobs_;
};

}  // namespace

void decodeImageLater(Engine& engine, std::string bytes, int maxSide, ImageDone done) {
  const std::optional<ImageSize> size = peekImageSize(bytes);
  // A GIF's frames must lie inside its screen, so the screen's size counts for it too.
  const bool large = size && size->width <= maxSide && size->height <= maxSide &&
                     int64_t{size->width} * size->height > kDecodeAtOncePixels;
  auto kept = std::make_shared<const std::string>(std::move(bytes));
  if (large) {
    try {
      // The library is brought in here, so the worker never races its load.
      libraryFor(*kept).ready();
      auto job = std::async(std::launch::async, [kept, maxSide] {
        Decoded d;
        d.texture = decodeImage(*kept, maxSide, &d.why);
        SDL_TLSCleanup();  // SDL keeps an error buffer per thread; this one ends here
        return d;
      });
      engine.system<ImageDecodes>().add(std::move(job), std::move(done));
      return;
    } catch (const std::system_error&) {
      // no thread to spare: decoded here
    }
  }
  std::string why;
  auto texture = decodeImage(*kept, maxSide, &why);
  done(std::move(texture), why);
}

}  // namespace eng
