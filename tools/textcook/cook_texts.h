#pragma once
// Build-time text cooking: every text the scene files hold, rendered at the
// pixel sizes the game asks for at 1x and 2x output by the same code the
// game uses, into one cooked texts file (sprite2d/render/cooked_texts.h).
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math.h"

namespace textcook {

struct Request {
  std::string text;
  int px = 0;
  eng::Color fill, outline;
};

/// Output scales cooked: the 960 x 640 window and twice that.
inline constexpr float kOutputScales[] = {1, 2};

/// The texts one scene draws as the renderer would ask for them (duplicates
/// included); throws nlohmann::json::exception or eng::SettingError on a malformed scene.
std::vector<Request> sceneTexts(const nlohmann::json& scene);

struct Result {
  size_t texts = 0;
  size_t bytes = 0;
  std::string fontPath;
};
/// Cooks the texts of `scenes` with `fontPath` into `out`; false with *error set.
bool cook(const std::vector<std::filesystem::path>& scenes, const std::string& fontPath,
          const std::filesystem::path& out, Result* result, std::string* error);

}  // namespace textcook
