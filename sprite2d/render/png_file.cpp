#include "sprite2d/render/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/files.h"

namespace s2d {

namespace {

void put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, size_t size) {
  put32(out, static_cast<uint32_t>(size));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0, out.data() + start, static_cast<uInt>(size + 4));
  put32(out, static_cast<uint32_t>(crc));
}

// One band of PNG rows: RGBA bytes behind a filter byte of 0, raw-deflated.
// Every band but the last ends on a byte boundary (sync flush), so the bands
// join into one deflate stream. Rows go in one at a time and the output grows
// as it comes, so a band touches little fresh memory: on a cold start, page
// faults in big scratch buffers cost more than the compression.
// An opaque image is written as RGB: a quarter fewer bytes to compress. A
// band that meets a translucent pixel, where alpha is kept, stops and says
// so, and the image is written again as RGBA.
struct Band {
  std::vector<unsigned char> packed;
  uLong adler = 1;
  size_t rawSize = 0;
  bool ok = false;
  bool translucent = false;
};

void packBand(const SDL_Surface* s, int y0, int y1, bool last, bool rgb, bool keepAlpha, Band& band) {
  const int w = s->w;
  std::vector<unsigned char> row(1 + static_cast<size_t>(w) * (rgb ? 3 : 4));
  z_stream z{};
  // zlib's own window and hash sizes: smaller ones find shorter matches and
  // end up slower on a frame (measured down to a 512-byte window).
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  constexpr size_t kChunk = 32 * 1024;
  size_t used = 0;
  auto pump = [&](int flush) {
    int rc = Z_OK;
    do {
      if (band.packed.size() - used < kChunk) band.packed.resize(used + kChunk);
      z.next_out = band.packed.data() + used;
      z.avail_out = static_cast<uInt>(band.packed.size() - used);
      rc = deflate(&z, flush);
      used = band.packed.size() - z.avail_out;
    } while (rc == Z_OK && z.avail_out == 0);
    return rc;
  };
  int rc = Z_OK;
  for (int y = y0; y < y1 && rc == Z_OK; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(s->pixels) + y * s->pitch);
    unsigned char* o = row.data();
    *o++ = 0;
    if (rgb) {
      uint32_t alpha = 0xff000000u;
      for (int x = 0; x < w; ++x) {
        uint32_t p = src[x];
        alpha &= p;
        *o++ = static_cast<unsigned char>(p >> 16);
        *o++ = static_cast<unsigned char>(p >> 8);
        *o++ = static_cast<unsigned char>(p);
      }
      if (keepAlpha && alpha != 0xff000000u) {
        band.translucent = true;
        break;
      }
    } else {
      for (int x = 0; x < w; ++x) {
        uint32_t p = src[x];
        *o++ = static_cast<unsigned char>(p >> 16);
        *o++ = static_cast<unsigned char>(p >> 8);
        *o++ = static_cast<unsigned char>(p);
        *o++ = static_cast<unsigned char>(p >> 24);
      }
    }
    band.adler = adler32(band.adler, row.data(), static_cast<uInt>(row.size()));
    band.rawSize += row.size();
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    rc = pump(Z_NO_FLUSH);
  }
  if (rc == Z_OK && !band.translucent) {
    rc = pump(last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = last ? rc == Z_STREAM_END : rc == Z_OK;
  }
  band.packed.resize(used);
  deflateEnd(&z);
}

// Bands compress side by side: one frame takes about 5 ms on one core.
std::vector<Band> packBands(const SDL_Surface* s, bool rgb, bool keepAlpha) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int bands = std::clamp(s->h / 64, 1, static_cast<int>(std::min(cores, 4u)));
  std::vector<Band> packed(static_cast<size_t>(bands));
  std::vector<std::thread> threads;
  for (int b = 0; b < bands; ++b) {
    int y0 = s->h * b / bands, y1 = s->h * (b + 1) / bands;
    bool last = b == bands - 1;
    Band& band = packed[static_cast<size_t>(b)];
    try {
      threads.emplace_back(packBand, s, y0, y1, last, rgb, keepAlpha, std::ref(band));
    } catch (const std::system_error&) {
      packBand(s, y0, y1, last, rgb, keepAlpha, band);
    }
  }
  for (std::thread& t : threads) t.join();
  return packed;
}

}  // namespace

bool writePng(const SDL_Surface* s, const std::filesystem::path& file, std::string* error, PngAlpha alpha) {
  if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->w <= 0 || s->h <= 0) {
    *error = "writePng wants an ARGB8888 surface";
    return false;
  }
  bool rgb = true;
  const bool keepAlpha = alpha == PngAlpha::Keep;
  std::vector<Band> packed = packBands(s, rgb, keepAlpha);
  if (std::any_of(packed.begin(), packed.end(), [](const Band& b) { return b.translucent; }))
    packed = packBands(s, rgb = false, keepAlpha);

  std::vector<unsigned char> idat = {0x78, 0x01};  // zlib header: deflate, 32 KB window, fastest
  uLong adler = 1;
  for (const Band& band : packed) {
    if (!band.ok) {
      *error = "can't compress the image";
      return false;
    }
    idat.insert(idat.end(), band.packed.begin(), band.packed.end());
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawSize));
  }
  put32(idat, static_cast<uint32_t>(adler));

  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char header[13];
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>(static_cast<uint32_t>(s->w) >> (24 - 8 * i));
    header[4 + i] = static_cast<unsigned char>(static_cast<uint32_t>(s->h) >> (24 - 8 * i));
  }
  header[8] = 8;  // bits per channel
  header[9] = rgb ? 2 : 6;  // RGB or RGBA
  header[10] = header[11] = header[12] = 0;
  chunk(png, "IHDR", header, sizeof header);
  chunk(png, "IDAT", idat.data(), idat.size());
  chunk(png, "IEND", nullptr, 0);

  // Written beside the target under a name of its own and renamed, so a
  // reader never sees half a file and a failed write leaves nothing behind.
  return eng::replaceFile(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), false, error);
}

}  // namespace s2d
