/*
 * Works out where the program reads scenes, art and sounds, and where it saves. The executable's
 * location is compared with the build folder once, and that answer picks between source tree and
 * installed data unless an environment variable overrides it.
 */
#include "engine/assets.h"

#include <unistd.h>

#include <cstdlib>

namespace eng {

namespace fs = std::filesystem;

namespace {
fs::path exeDir() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives an empty path, which isInside refuses, so the program then counts as
  // installed.
  return ec ? fs::path{} : p.parent_path();
}

bool isInside(const fs::path& dir, const fs::path& root) {
  if (dir.empty() || root.empty()) return false;
  const fs::path rel = dir.lexically_relative(root);
  // The test is on path text alone: /a/build/bin against /a/build gives "bin" and is inside,
  // /a/build2 gives "../build2" and is not. The root itself gives "." and counts as inside.
  return !rel.empty() && *rel.begin() != "..";
}

struct Place {
  bool inBuildTree = false;
  fs::path installedData;
};

// Where this program runs from, found once: the build's own programs (the
// game, tests, benchmarks) read the build's data; any other copy reads the
// data installed beside it (/usr/games/dolphin-splash reads
// /usr/share/games/dolphin-splash), never the folder it was built in.
const Place& place() {
  static const Place p = [] {
    Place r;
    const fs::path exe = exeDir();
    std::error_code ec;
    // /proc/self/exe has its symlinks resolved, so the build folder must be resolved too for the
    // two to compare.
    const fs::path build = fs::weakly_canonical(DOLPHIN_BUILD_DIR, ec);
    r.inBuildTree = isInside(exe, ec ? fs::path(DOLPHIN_BUILD_DIR) : build);
    r.installedData = (exe / DOLPHIN_INSTALLED_DATA).lexically_normal();
    return r;
  }();
  return p;
}

const char* fromEnv(const char* name) {
  // A variable set to nothing counts as unset.
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}
}  // namespace

bool runsFromBuildTree() { return place().inBuildTree; }

fs::path assetDir() {
  if (const char* env = fromEnv("DOLPHIN_ASSETS")) return env;
  return runsFromBuildTree() ? fs::path(DOLPHIN_SOURCE_DIR) / "assets" : place().installedData;
}

fs::path cookedDir() {
  if (const char* env = fromEnv("DOLPHIN_COOKED")) return env;
  return runsFromBuildTree() ? fs::path(DOLPHIN_COOKED_DIR) : place().installedData;
}

std::vector<fs::path> sceneDirs() {
  std::vector<fs::path> dirs{assetDir() / "scenes"};
  std::error_code ec;
  if (!runsFromBuildTree()) return dirs;
  if (fs::path tests = fs::path(DOLPHIN_SOURCE_DIR) / "tests" / "scenes"; fs::is_directory(tests, ec)) dirs.push_back(tests);
  return dirs;
}

fs::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return fs::path(xdg) / "dolphin";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "dolphin";
  return fs::current_path() / "dolphin-data";
}

}  // namespace eng
