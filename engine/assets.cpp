/*
 * Finds the game's folders by trying places in order: an environment variable that is set and not
 * empty, then a folder beside the executable, then a path fixed at build time; the data folder
 * goes by the environment and falls back to the current directory.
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
  // If the link can't be read the result is empty, and the callers' paths become relative to the
  // current directory.
  return ec ? fs::path{} : p.parent_path();
}
}  // namespace

fs::path assetDir() {
  if (const char* env = std::getenv("DOLPHIN_ASSETS"); env && *env) return env;
  std::error_code ec;
  // The scenes folder must be there too; a bare assets folder doesn't count.
  if (fs::path beside = exeDir() / "assets"; fs::is_directory(beside / "scenes", ec)) return beside;
  return fs::path(DOLPHIN_SOURCE_DIR) / "assets";
}

fs::path cookedDir() {
  if (const char* env = std::getenv("DOLPHIN_COOKED"); env && *env) return env;
  std::error_code ec;
  if (fs::path beside = exeDir() / "cooked"; fs::is_directory(beside, ec)) return beside;
  return fs::path(DOLPHIN_COOKED_DIR);
}

std::vector<fs::path> sceneDirs() {
  std::vector<fs::path> dirs{assetDir() / "scenes"};
  std::error_code ec;
  if (fs::path tests = fs::path(DOLPHIN_SOURCE_DIR) / "tests" / "scenes"; fs::is_directory(tests, ec)) dirs.push_back(tests);
  return dirs;
}

fs::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "dolphin";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "dolphin";
  return fs::current_path() / "dolphin-data";
}

}  // namespace eng
