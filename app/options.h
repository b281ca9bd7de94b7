#pragma once
// The command line of `dolphin` (fixed: other tools rely on it).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  std::string scene = "Main_Menu";
  std::optional<std::string> script;
  std::optional<long> frames;
  std::optional<std::string> dataDir;
  std::optional<uint64_t> seed;
  bool offline = false;
  std::optional<std::string> feed;
  /// The window's renderer: "auto" (default), "software" or "gpu".
  std::string renderer = "auto";
  std::optional<std::string> ads;
  bool help = false;
  bool version = false;
};

/// Parses the arguments after the program name. On a bad argument returns
/// nullopt and sets *error to a one-line message.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* error);
std::string usage();

}  // namespace app
