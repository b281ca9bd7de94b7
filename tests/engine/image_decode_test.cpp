// Hostile downloaded images: each is refused for what it is, before a
// decoder spends memory or time on it, and honest ones still decode.
#include "engine/ui/image_decode.h"

#include <gtest/gtest.h>
#include <time.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
  std::string body = type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
}

// `zeros` bytes of zeros through deflate, a megabyte at a time.
std::string deflated(size_t zeros) {
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<unsigned char> in(1 << 20, 0), out(1 << 20);
  std::string packed;
  for (size_t left = zeros;;) {
    size_t n = std::min(left, in.size());
    left -= n;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return packed;
}

// An RGBA PNG whose image data unpacks to `rawBytes` zeros (filter "none",
// transparent black), with any extra chunks before the data.
std::string png(uint32_t w, uint32_t h, bool interlaced, size_t rawBytes, const std::string& extra = "") {
  std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00", 4) + static_cast<char>(interlaced ? 1 : 0);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + extra + chunk("IDAT", deflated(rawBytes)) +
         chunk("IEND", "");
}

// Bytes of an interlaced RGBA picture's rows: seven passes over sub-images,
// each row with its filter byte.
size_t interlacedRaw(uint32_t w, uint32_t h) {
  static constexpr uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  size_t raw = 0;
  for (const auto& p : kPass) {
    size_t pw = w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0, ph = h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0;
    if (pw && ph) raw += ph * (1 + pw * 4);
  }
  return raw;
}

std::string le16(uint32_t v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }

// A GIF whose logical screen is `screen` a side and whose one frame is
// `frame` a side (1 x 1 of real pixel data, as a tiny hostile file carries).
std::string gif(uint32_t screen, uint32_t frame) {
  return "GIF89a" + le16(screen) + le16(screen) + std::string("\x80\x00\x00", 3) + std::string("\xff\xff\xff\0\0\0", 6) +
         "," + le16(0) + le16(0) + le16(frame) + le16(frame) + std::string("\x00\x02\x02\x44\x01\x00;", 8);
}

// 3-bit LZW codes packed as a GIF packs them, in sub-blocks ended by an empty one.
std::string lzwBlocks(const std::vector<int>& codes) {
  std::string data;
  uint32_t acc = 0;
  int bits = 0;
  for (int c : codes) {
    acc |= static_cast<uint32_t>(c) << bits;
    for (bits += 3; bits >= 8; bits -= 8, acc >>= 8) data += static_cast<char>(acc & 0xff);
  }
  if (bits) data += static_cast<char>(acc & 0xff);
  std::string out;
  for (size_t at = 0; at < data.size(); at += 255) {
    std::string block = data.substr(at, 255);
    out += static_cast<char>(block.size()) + block;
  }
  return out + '\0';
}

// A GIF of one w x h frame of 4-colour `indices` (row by row as shown),
// with a control block naming `transparent` (or none for -1). Its LZW data is
// "uncompressed": two literal codes, then a clear code, so codes stay 3 bits.
// `lzw` replaces the frame's data sub-blocks when given.
std::string gifFrame(uint16_t w, uint16_t h, const std::vector<uint8_t>& indices, int transparent, bool interlaced,
                     const std::string* lzw = nullptr) {
  std::string out = "GIF89a" + le16(w) + le16(h) + std::string("\x81\x00\x00", 3) +
                    std::string("\xff\x00\x00" "\x00\xff\x00" "\x00\x00\xff" "\xff\xff\xff", 12);
  if (transparent >= 0) out += std::string("\x21\xf9\x04\x01\x00\x00", 6) + static_cast<char>(transparent) + '\0';
  out += "," + le16(0) + le16(0) + le16(w) + le16(h) + static_cast<char>(interlaced ? 0x40 : 0) + '\x02';
  if (lzw) return out + *lzw + ";";
  // Rows in the order the file carries them.
  std::vector<int> rows;
  if (interlaced) {
    for (int pass : {0, 1, 2, 3})
      for (int y = std::array{0, 4, 2, 1}[pass]; y < h; y += std::array{8, 8, 4, 2}[pass]) rows.push_back(y);
  } else {
    for (int y = 0; y < h; ++y) rows.push_back(y);
  }
  std::vector<int> codes;
  int sinceClear = 2;
  for (int y : rows)
    for (int x = 0; x < w; ++x) {
      if (sinceClear == 2) codes.push_back(4), sinceClear = 0;
      codes.push_back(indices[y * w + x]), ++sinceClear;
    }
  codes.push_back(5);
  return out + lzwBlocks(codes) + ";";
}

TEST(DownloadedImage, GifFramesDecodeToTheirColoursInTheirRows) {
  // Five rows so that every interlace pass carries one; index 3 is white or,
  // where the control block names it, clear.
  const std::vector<uint8_t> indices = {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2, 0, 0, 1, 1};
  const uint32_t colour[] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
  for (bool interlaced : {false, true})
    for (int transparent : {-1, 3}) {
      std::string why;
      auto texture = eng::decodeImage(gifFrame(4, 5, indices, transparent, interlaced), 1024, &why);
      ASSERT_NE(texture, nullptr) << why;
      ASSERT_EQ(texture->width(), 4);
      ASSERT_EQ(texture->height(), 5);
      const SDL_Surface* s = texture->surface();
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) {
          uint8_t i = indices[y * 4 + x];
          uint32_t want = static_cast<int>(i) == transparent ? 0 : colour[i];
          uint32_t got = static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
          EXPECT_EQ(got, want) << "interlaced " << interlaced << " transparent " << transparent << " at " << x << "," << y;
        }
    }
}

TEST(DownloadedImage, GifFramesWithBrokenDataAreRefused) {
  // Each as a 1 x 129 frame on a wider screen: the shape of the files that
  // made SDL2_image's GIF reader free memory it never allocated.
  struct Case {
    const char* name;
    std::string lzw;
  };
  const Case cases[] = {
      {"a code past the table", lzwBlocks({4, 1, 7, 7, 7, 5})},
      {"a code past the table at once", lzwBlocks({4, 6, 5})},
      {"data ending before the picture does", lzwBlocks({4, 1, 1, 5})},
      {"sub-blocks cut off", std::string("\x09\x44", 2)},
  };
  for (const Case& c : cases) {
    std::string bytes = gifFrame(1, 129, {}, -1, false, &c.lzw);
    bytes.replace(6, 4, le16(315) + le16(256));
    std::string why;
    EXPECT_EQ(eng::decodeImage(bytes, 1024, &why), nullptr) << c.name;
    EXPECT_EQ(why.substr(0, 13), "broken image:") << c.name << ": " << why;
  }
}

TEST(DownloadedImage, HonestImagesOfEachFormatDecodeAtTheirSize) {
  struct Case {
    const char* name;
    std::string bytes;
    int w, h;
  };
  for (const Case& c : {Case{"png", png(3, 2, false, 2 * (1 + 3 * 4)), 3, 2},
                        Case{"interlaced png", png(5, 3, true, interlacedRaw(5, 3)), 5, 3},
                        Case{"gif", gif(1, 1), 1, 1}}) {
    std::string why;
    auto texture = eng::decodeImage(c.bytes, 1024, &why);
    ASSERT_NE(texture, nullptr) << c.name << ": " << why;
    EXPECT_EQ(texture->width(), c.w) << c.name;
    EXPECT_EQ(texture->height(), c.h) << c.name;
  }
}

TEST(DownloadedImage, HostileImagesAreRefusedBeforeDecodingAtNoCost) {
  // An SVG behind the first bytes of a JPEG (a 257 x 257 frame header, no
  // zero byte to end the text early): the image library's own guess
  // rasterised it at the size it names.
  std::string svgAsJpeg = std::string("\xFF\xD8\xFF\xC0\x01\x01\x08\x01\x01\x01\x01\x03") + std::string(249, 'a') +
                          "<svg xmlns='http://www.w3.org/2000/svg' width='8000' height='8000'>"
                          "<circle cx='4000' cy='4000' r='3900' fill='red' stroke='blue' stroke-width='90'/></svg>";
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"GIF frame larger than its screen", gif(16, 20000), "a GIF frame of 20000 x 20000 pixels is over 1024 x 1024"},
      {"GIF frame at the format's limit", gif(16, 65535), "a GIF frame of 65535 x 65535 pixels is over 1024 x 1024"},
      // Off its screen with an LZW code size of 1, a frame made the decoder free memory it never allocated.
      {"GIF frame off its screen", gif(1, 2), "broken image: a GIF frame past its screen"},
      {"GIF code size no encoder writes", gif(1, 1).replace(29, 1, "\x01"), "broken image: a GIF frame's LZW code size"},
      {"GIF cut off in its header", gif(1, 1).substr(0, 10), "broken image: a GIF cut off in its header"},
      {"SVG behind a JPEG header", svgAsJpeg, "broken image"},
      {"PNG whose data unpacks to 300 MB", png(16, 16, false, 300u << 20),
       "broken image: its data unpacks to more than the 1040 bytes its size needs"},
      {"PNG with a byte of data too many", png(3, 2, false, 2 * (1 + 3 * 4) + 1),
       "broken image: its data unpacks to more than the 26 bytes"},
      {"PNG chunk running past the end", png(3, 2, false, 26).substr(0, 50), "broken image: a PNG chunk runs past"},
      // Run out of bytes before the end chunk, the decoder read its last chunk again for ever.
      {"PNG cut off before its end", png(3, 2, false, 26).substr(0, 33) + chunk("tRNS", "x"), "broken image: a PNG cut off before its end"},
  };
  for (const Case& c : cases) {
    double before = threadCpuSeconds();
    std::string why;
    EXPECT_EQ(eng::decodeImage(c.bytes, 1024, &why), nullptr) << c.name;
    EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << c.name << ": " << why;
    // Unpacking the bomb whole cost about 0.5 s, rasterising the SVG seconds.
    EXPECT_LT(threadCpuSeconds() - before, 0.05) << c.name;
  }
}

TEST(DownloadedImage, CompressedTextIsNotHandedToTheDecoder) {
  // A compressed text chunk unpacking to 16 MB: the decoder's own reader
  // would inflate it; it is left out, and the picture decodes.
  std::string ztxt = std::string("Comment\0\0", 9) + deflated(16u << 20);
  std::string bytes = png(3, 2, false, 26, chunk("zTXt", ztxt));
  double before = threadCpuSeconds();
  std::string why;
  auto texture = eng::decodeImage(bytes, 1024, &why);
  EXPECT_NE(texture, nullptr) << why;
  EXPECT_LT(threadCpuSeconds() - before, 0.05);
}

TEST(DownloadedImage, LargeImagesDecodeOnAWorkerAndArriveInALaterFrame) {
  eng::Engine engine;
  std::shared_ptr<eng::Texture> got;
  std::string why;
  bool called = false;
  eng::decodeImageLater(engine, png(512, 512, true, interlacedRaw(512, 512)), 1024,
                        [&](std::shared_ptr<eng::Texture> t, const std::string& w) {
                          called = true;
                          got = std::move(t);
                          why = w;
                        });
  EXPECT_FALSE(called);  // not in the caller's frame
  // The worker runs in real time, frames are instant: wait for it, up to 10 s.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!called && std::chrono::steady_clock::now() < until) {
    engine.step(1.0 / 60);
    std::this_thread::yield();
  }
  ASSERT_TRUE(called);
  ASSERT_NE(got, nullptr) << why;
  EXPECT_EQ(got->width(), 512);
}

}  // namespace
