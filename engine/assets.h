#pragma once
// Where the game's data lives. An installed game reads it from the games data
// folder beside its program (../share/games/dolphin-splash from the games
// binary folder: scenes, cooked art, sounds and texts in one folder); a
// program in the build folder uses the source tree's assets and the build's
// cooked folder. DOLPHIN_ASSETS and DOLPHIN_COOKED override either, for
// development.
#include <filesystem>
#include <vector>

namespace eng {

/// True for the build's own programs (the game, tests, benchmarks in the build folder).
bool runsFromBuildTree();
std::filesystem::path assetDir();   ///< assets/ (scenes, sources)
std::filesystem::path cookedDir();  ///< cooked atlases and sounds
/// Folders searched for scene files: assets/scenes, then the tests' scenes
/// in a development build.
std::vector<std::filesystem::path> sceneDirs();
/// The per-user data folder for saved progress: $XDG_DATA_HOME/dolphin when
/// that is an absolute path (a relative one is ignored, as the XDG rules
/// say), else ~/.local/share/dolphin.
std::filesystem::path defaultDataDir();

}  // namespace eng
