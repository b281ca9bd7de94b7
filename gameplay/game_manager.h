#pragma once
// The state a level's behaviours share while it runs, plus the level last
// finished. One plain object for the whole program, created on first use and
// never saved (saved progress lives in the preference store).
#include <string>

#include "engine/math.h"

namespace game {

class GameManager {
 public:
  static GameManager& Instance();

  // Test copy of level 1.
  float temp_angle_t = 0;
  eng::Vec3 temp_poss_t;
  int jump_count_1_t = 0;
  bool down_check_1_t = false;
  bool timer_check_1_t = false;
  // Level 1.
  float temp_angle = 0;
  eng::Vec3 temp_poss;
  int jump_count_1 = 0;
  bool down_check_1 = false;
  bool timer_check_1 = false;
  // Level 2.
  float temp_angle_2 = 0;
  eng::Vec3 temp_poss_2;
  int jump_count_2 = 0;
  bool down_check_2 = false;
  bool timer_check_2 = false;
  // Level 3.
  float temp_angle_3 = 0;
  bool down_check_3 = false;
  bool timer_check_3 = false;
  eng::Vec3 temp_poss_3;
  int jump_count_3 = 0;
  int jump_count_3a = 0;
  // Level 4.
  float temp_angle_4 = 0;
  eng::Vec3 temp_poss_4;
  int jump_count_4 = 0;
  int jump_count_4a = 0;
  bool down_check_4 = false;
  bool timer_check_4 = false;
  // Level 5.
  float temp_angle_5 = 0;
  eng::Vec3 temp_poss_5;
  int jump_count_5 = 0;
  int jump_count_5a = 0;
  bool down_check_5 = false;
  bool timer_check_5 = false;
  // Level 6.
  float temp_angle_6 = 0;
  eng::Vec3 temp_poss_6;
  int jump_count_6 = 0;
  int jump_count_6a = 0;
  bool down_check_6 = false;
  bool timer_check_6 = false;
  // Level 7.
  float temp_angle_7 = 0;
  eng::Vec3 temp_poss_7;
  int jump_count_7 = 0;
  int jump_count_7a = 0;
  bool down_check_7 = false;
  bool timer_check_7 = false;
  // Level 8.
  float temp_angle_8 = 0;
  eng::Vec3 temp_poss_8;
  int jump_count_8 = 0;
  int jump_count_8a = 0;
  bool down_check_8 = false;
  bool timer_check_8 = false;

  std::string played_level;

  // Whether each level has completed in its current run (test copy, 1 … 8).
  // The task counter alone can step past its target when two tasks finish in
  // one frame, so completion is remembered here as well.
  bool level_done_t = false;
  bool level_done[9] = {};

 private:
  GameManager() = default;
};

/// Where one level's state set lives in GameManager: the family of level
/// behaviours is one implementation pointed at its own set.
struct LevelSet {
  float GameManager::*angle;
  eng::Vec3 GameManager::*poss;
  int GameManager::*tasks;       ///< the completion counter
  int GameManager::*balls;       ///< the second counter (levels 3 to 8), or nullptr
  bool GameManager::*down;
  bool GameManager::*timer;
  int level;                     ///< 1 … 8; 0 for the test copy

  bool& done() const;
  /// Level start: zero angle and release point, counters 0, flags false.
  void reset() const;
};

const LevelSet& levelSet(int level);  ///< 0: the test copy
}  // namespace game
