/*
 * Names the saved-progress entries and gives the game's store page. LevelController::next makes
 * the same key text from a number, "Level_" plus nextLevel, without using these constants, so a
 * key changed here must be changed there as well or the two would address different entries.
 */
#pragma once
// The saved-progress key names, one constant per key text, and the game's
// own page in the store (the rate buttons).
#include <string>

#include "engine/net/url.h"

namespace game {

struct AppConstants {
  static constexpr const char* Level_1 = "Level_1";
  static constexpr const char* Level_2 = "Level_2";
  static constexpr const char* Level_3 = "Level_3";
  static constexpr const char* Level_4 = "Level_4";
  static constexpr const char* Level_5 = "Level_5";
  static constexpr const char* Level_6 = "Level_6";
  static constexpr const char* Level_7 = "Level_7";
  static constexpr const char* Level_8 = "Level_8";
  static constexpr const char* Level_1_Stars = "Level_1_Stars";
  static constexpr const char* Level_2_Stars = "Level_2_Stars";
  static constexpr const char* Level_3_Stars = "Level_3_Stars";
  static constexpr const char* Level_4_Stars = "Level_4_Stars";
  static constexpr const char* Level_5_Stars = "Level_5_Stars";
  static constexpr const char* Level_6_Stars = "Level_6_Stars";
  static constexpr const char* Level_7_Stars = "Level_7_Stars";
  static constexpr const char* Level_8_Stars = "Level_8_Stars";

  // StorePage is built from this name, and Drag_Final passes the result to leaveGame for the
  // rateus button.
  static constexpr const char* PackageName = "com.bluepoolgames.dolphinsplash";
  static std::string StorePage() { return eng::storePage(PackageName); }
};

}  // namespace game
