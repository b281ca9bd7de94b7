#include "engine/ui/image_decode.h"

#include <SDL_image.h>

#include <cstdint>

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
  if (b.size() < 4 || static_cast<uint8_t>(b[0]) != 0xFF || static_cast<uint8_t>(b[1]) != 0xD8) return std::nullopt;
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

// SDL2_image (libpng, libjpeg, libtiff, libwebp, ... behind it) is opened on
// a worker rather than linked: it would cost every start milliseconds before
// main, and downloaded images come a round trip after the game's start.
decltype(&IMG_Load_RW) loadImage = nullptr;  // read only once imageLibrary().ready()

WorkerLibrary& imageLibrary() {
  static WorkerLibrary library(kImageLibrary, [](WorkerLibrary& l) { l.symbol("IMG_Load_RW", loadImage); });
  return library;
}

struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

void startImageDecoder() { imageLibrary().start(); }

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
  std::optional<ImageSize> size = peekImageSize(bytes);
  if (!size) return fail("not a PNG, JPEG or GIF image");
  if (size->width > maxSide || size->height > maxSide)
    return fail(std::to_string(size->width) + " x " + std::to_string(size->height) + " pixels is over " +
                std::to_string(maxSide) + " x " + std::to_string(maxSide));
  if (!imageLibrary().ready()) {
    // The details once; every image after that fails plainly.
    if (imageLibrary().firstToReport()) return fail("image library missing (" + imageLibrary().problem() + ")");
    return fail("image library missing");
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  std::unique_ptr<SDL_Surface, FreeSurface> surface(rw ? loadImage(rw, 1) : nullptr);
  if (!surface) return fail(std::string("broken image: ") + SDL_GetError());
  // The header may lie about the size; the decoded picture is what counts.
  if (surface->w != size->width || surface->h != size->height) return fail("broken image: its header gives another size");
  std::shared_ptr<Texture> texture = Texture::fromSurface(surface.get());
  if (!texture) return fail("image could not be made into a texture");
  return texture;
}

}  // namespace eng
