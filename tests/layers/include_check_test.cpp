// Every #include in a layer folder reaches only the layers below it, as
// cmake/layers.txt lists them (the same table the build links by).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Only names written on the layer's own line count; they are not followed further. With "tween:
// engine" and "app: tween", app could not include engine/ unless its line listed engine too.
struct Layer {
  std::set<std::string> below;
  bool all = false;  // "*": the top uses everything
};

// NAME: LAYERS... per line, '#' comments.
std::map<std::string, Layer> readTable(const fs::path& file) {
  std::map<std::string, Layer> table;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The comment is cut before the colon is looked for, so a colon inside a comment never makes
    // an entry.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream names(line.substr(0, colon)), uses(line.substr(colon + 1));
    std::string name, use;
    names >> name;
    // Indexing creates the entry even when nothing follows the colon, so "engine:" becomes a known
    // layer with an empty set. Without that entry its folder would not be scanned.
    Layer& layer = table[name];
    while (uses >> use) {
      if (use == "*") layer.all = true;
      else layer.below.insert(use);
    }
  }
  return table;
}

// One line for each include that reaches a layer (or tests/, tools/) not below its file's layer.
std::vector<std::string> violations(const fs::path& root, const std::map<std::string, Layer>& table) {
  // Group 1 is the first folder of the path. An include without a slash, such as <string> or a
  // neighbouring header, does not match and is passed over.
  static const std::regex include(R"(^\s*#\s*include\s*["<]([^/">]+)/[^">]*[">])");
  static const std::set<std::string> outside = {"tests", "tools", "bench"};
  std::vector<std::string> found;
  for (const auto& [name, layer] : table) {
    if (layer.all || !fs::is_directory(root / name)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / name)) {
      auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".hpp")) files.push_back(entry.path());
    }
    // Directory iteration has no fixed order. Sorting here, with the map's sorted layer names,
    // keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file);
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[1];
        const bool isLayer = table.count(target) > 0;
        // A layer may always include itself. A name that passes neither here nor at the next check
        // is a higher layer or one of the outside folders.
        if (target == name || (isLayer && layer.below.count(target))) continue;
        if (!isLayer && !outside.count(target)) continue;  // a library's own folder (<nlohmann/json.hpp>)
        found.push_back(fs::relative(file, root).string() + ":" + std::to_string(n) + ": " + name + " reaches up to " +
                        target + "/ (" + line + ")");
      }
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(LayerIncludes, EveryIncludeReachesOnlyLayersBelow) {
  const fs::path root = DOLPHIN_SOURCE_DIR;
  auto table = readTable(root / "cmake" / "layers.txt");
  // A file that can't be opened reads as an empty table, and violations() would then scan nothing
  // and find nothing. This keeps such a run from passing.
  ASSERT_TRUE(table.count("engine") && table.count("app")) << "no layer table";
  EXPECT_TRUE(table["engine"].below.empty()) << "the engine uses no other layer";
  auto found = violations(root, table);
  EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(LayerIncludes, AnIncludeThatReachesUpIsNamedWithItsFileAndLine) {
  testing_support::TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "engine" / "audio");
  fs::create_directories(root / "tween");
  fs::create_directories(root / "app");
  // The last line gives app the "*", so neither include in main.cpp is reported, not even the one
  // into tests/.
  std::ofstream(root / "layers.txt") << "# lowest first\nengine:\ntween: engine\napp: *\n";
  std::ofstream(root / "engine" / "audio" / "clip.h") << "#pragma once\n#include <nlohmann/json.hpp>\n"
                                                       << "#include \"engine/log.h\"\n  #  include \"tween/tween.h\"\n";
  std::ofstream(root / "tween" / "tween.cpp") << "#include \"engine/engine.h\"\n#include \"tests/engine/temp_dir.h\"\n";
  std::ofstream(root / "app" / "main.cpp") << "#include \"tween/tween.h\"\n#include \"tests/anything.h\"\n";
  auto found = violations(root, readTable(root / "layers.txt"));
  ASSERT_EQ(found.size(), 2u) << joined(found);
  // rfind with position 0 can match only at the start, so this compares the prefix and leaves the
  // quoted include line open.
  EXPECT_EQ(found[0].rfind("engine/audio/clip.h:4: engine reaches up to tween/", 0), 0u) << found[0];
  EXPECT_EQ(found[1].rfind("tween/tween.cpp:2: tween reaches up to tests/", 0), 0u) << found[1];
}

}  // namespace
