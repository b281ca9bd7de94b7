// Screenshots are written whole or not at all: a failed write says why and
// leaves nothing beside the target, and only a regular file or a new path is
// ever written (never a device node or a FIFO that happens to bear the name).
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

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

}  // namespace
