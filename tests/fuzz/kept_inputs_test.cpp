// Every input a fuzzer ever crashed on, fed again to what it crashed: in
// every build, not only the clang one the fuzzers need.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fuzz/targets.h"
#include "tests/engine/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  // Serves twice: as the folder read under fuzz/regressions and as the test's suffix, so it must
  // be unique and hold only letters, digits and underscores.
  const char* name;
  std::function<void(const uint8_t*, size_t)> run;
};

class KeptInputs : public ::testing::TestWithParam<Target> {};

TEST_P(KeptInputs, RunCleanly) {
  fs::path dir = fs::path(DOLPHIN_TEST_DIR) / ".." / "fuzz" / "regressions" / GetParam().name;
  int n = 0;
  // A folder that doesn't exist makes the iterator throw, which fails the test.
  for (auto& e : fs::directory_iterator(dir)) {
    SCOPED_TRACE(e.path().filename().string());
    std::string bytes = testing_support::readFile(e.path());
    // The target returns nothing to check: an input passes when this call comes back without
    // crashing or throwing.
    GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++n;
  }
  // Without this count an empty folder would pass having run nothing.
  EXPECT_GT(n, 0) << "nothing kept in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptInputs,
                         ::testing::Values(Target{"scene", fuzz::sceneFile}, Target{"script", fuzz::script},
                                           Target{"prefs", fuzz::prefsText}, Target{"feed", fuzz::feedBody},
                                           Target{"ads", fuzz::adAnswer}, Target{"icon", fuzz::iconImage},
                                           Target{"creative", fuzz::creativeImage}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
