#pragma once
// Saved-progress key names built from the level number, and the flow's
// class-wide flags that live for the whole run of one engine.
#include <string>
#include <string_view>

namespace flow {

inline std::string levelKey(int n) { return "Level_" + std::to_string(n); }
/// The level number of a key ("Level_3" gives 3): the text after its first "_".
inline int levelNumber(std::string_view key) {
  size_t cut = key.find('_');
  if (cut == std::string_view::npos) return 0;
  int n = 0;
  for (char c : key.substr(cut + 1)) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

/// The sound switch's key: absent means on.
inline constexpr const char* kSoundOnKey = "SoundOn";

}  // namespace flow
