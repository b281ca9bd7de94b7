// Screenshots are written whole or not at all: a failed write says why and
// leaves nothing beside the target, and only a regular file or a new path is
// ever written (never a device node or a FIFO that happens to bear the name).
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/ui/image_decode.h"
#include "sprite2d/render/png_file.h"
#include "tests/engine/temp_dir.h"

namespace {

using testing_support::fileNames;
using testing_support::readFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

struct Surface {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 32, SDL_PIXELFORMAT_ARGB8888);
  Surface() {
    // Noise, so the PNG is far bigger than the size limit below.
    uint32_t x = 12345;
    auto* p = static_cast<uint32_t*>(s->pixels);
    for (int i = 0; i < s->w * s->h; ++i) p[i] = (x = x * 1664525u + 1013904223u);
  }
  ~Surface() { SDL_FreeSurface(s); }
};

TEST(Screenshot, AWriteThatRunsOutOfRoomFailsAndLeavesNothingBehind) {
  TempDir dir;
  dir.write("shot.png", "old");
  Surface frame;
  // A file size limit fails writes the way a full disk does, for this process only.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  bool ok = s2d::writePng(frame.s, dir.path() / "shot.png", &error);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
  EXPECT_EQ(readFile(dir.path() / "shot.png"), "old");
  EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"shot.png"});
}

TEST(Screenshot, IsWrittenOnlyToARegularFileOrANewPath) {
  TempDir dir;
  Surface frame;
  ASSERT_EQ(mkfifo((dir.path() / "fifo.png").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", dir.path() / "null.png");
  std::string error;
  for (const char* target : {"fifo.png", "null.png"}) {
    EXPECT_FALSE(s2d::writePng(frame.s, dir.path() / target, &error)) << target;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo.png"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"fifo.png", "null.png"}));

  ASSERT_TRUE(s2d::writePng(frame.s, dir.path() / "new.png", &error)) << error;
  ASSERT_TRUE(s2d::writePng(frame.s, dir.path() / "new.png", &error)) << error;
  EXPECT_GT(fs::file_size(dir.path() / "new.png"), 1000u);
  EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"fifo.png", "new.png", "null.png"}));
}

// What is written decodes to the very pixels drawn: as RGB while every pixel
// is opaque, as RGBA once one is not, wherever in the bands it sits; a frame
// written as a window shows it has its alpha left out.
TEST(Screenshot, DecodesToThePixelsItWasWrittenFrom) {
  struct Case {
    const char* what;
    int w, h;
    int translucentAt;  // a pixel's index, or -1 for none
    s2d::PngAlpha alpha;
    unsigned char colourType;
  };
  using s2d::PngAlpha;
  const Case cases[] = {
      {"opaque, several bands", 321, 300, -1, PngAlpha::Keep, 2},
      {"one translucent pixel in the last band", 321, 300, 321 * 299 + 7, PngAlpha::Keep, 6},
      {"one translucent pixel in the first band", 64, 300, 3, PngAlpha::Keep, 6},
      {"a single opaque row", 5, 1, -1, PngAlpha::Keep, 2},
      {"a translucent pixel, alpha dropped", 321, 300, 321 * 150, PngAlpha::Drop, 2},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(s) << SDL_GetError();
    auto* px = static_cast<uint32_t*>(s->pixels);
    uint32_t x = 99;
    for (int i = 0; i < c.w * c.h; ++i) {
      // Flat stretches and noise, like a frame: both kinds of deflate output.
      x = (i / 37) % 3 ? x : x * 1664525u + 1013904223u;
      px[i] = 0xff000000u | (x & 0xffffffu);
    }
    if (c.translucentAt >= 0) px[c.translucentAt] = 0x80336699u;
    std::string error;
    const fs::path file = dir.path() / "roundtrip.png";
    ASSERT_TRUE(s2d::writePng(s, file, &error, c.alpha)) << c.what << ": " << error;
    const std::string bytes = readFile(file);
    ASSERT_GT(bytes.size(), 26u) << c.what;
    EXPECT_EQ(static_cast<unsigned char>(bytes[25]), c.colourType) << c.what;
    auto decoded = eng::decodeImage(bytes, 1024, &error);
    ASSERT_TRUE(decoded) << c.what << ": " << error;
    ASSERT_EQ(decoded->width(), c.w);
    ASSERT_EQ(decoded->height(), c.h);
    const SDL_Surface* back = decoded->surface();
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int i = 0; i < c.w; ++i)
        wrong += reinterpret_cast<const uint32_t*>(static_cast<const char*>(back->pixels) + y * back->pitch)[i] !=
                 (px[y * c.w + i] | (c.alpha == PngAlpha::Drop ? 0xff000000u : 0));
    EXPECT_EQ(wrong, 0) << c.what;
    SDL_FreeSurface(s);
  }
}

}  // namespace
