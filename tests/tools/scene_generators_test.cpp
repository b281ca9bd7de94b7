// The level and menu scenes are written by tools/levelgen.py and
// tools/menugen.py: running them again must give the committed files byte for
// byte, or someone edited a scene by hand (or a generator without running it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/temp_dir.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SceneGenerators, WriteTheCommittedScenes) {
  const fs::path source = fs::path(DOLPHIN_TEST_DIR).parent_path();
  testing_support::TempDir out, logs;
  for (const char* tool : {"levelgen.py", "menugen.py"}) {
    testing_support::ProcessResult r =
        testing_support::runChild("/usr/bin/env", {"python3", (source / "tools" / tool).string(), out.path().string()}, logs.path());
    ASSERT_EQ(r.status, 0) << tool << " failed: " << r.err;
  }
  std::vector<fs::path> written;
  for (const auto& e : fs::directory_iterator(out.path())) written.push_back(e.path());
  ASSERT_GE(written.size(), 11u) << "the generators wrote fewer scenes than the game has";
  for (const fs::path& file : written) {
    const fs::path committed = source / "assets" / "scenes" / file.filename();
    EXPECT_TRUE(fs::exists(committed)) << committed << " is generated but not committed";
    EXPECT_TRUE(readFile(file) == readFile(committed))
        << committed << " differs from what its generator writes: run tools/levelgen.py and tools/menugen.py";
  }
}

}  // namespace
