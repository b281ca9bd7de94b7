#pragma once
// Where the game's data lives. An installed game keeps it beside the
// executable (assets/, cooked/); a build-tree run uses the source tree's
// assets and the build's cooked folder. DOLPHIN_ASSETS overrides the first.
#include <filesystem>
#include <vector>

namespace eng {

std::filesystem::path assetDir();   ///< assets/ (scenes, sources)
std::filesystem::path cookedDir();  ///< cooked atlases and sounds
/// Folders searched for scene files: assets/scenes, then the tests' scenes
/// in a development build.
std::vector<std::filesystem::path> sceneDirs();
/// The per-user data folder for saved progress ($XDG_DATA_HOME/dolphin or ~/.local/share/dolphin).
std::filesystem::path defaultDataDir();

}  // namespace eng
