#pragma once
// The state a level's behaviours share while it runs, plus the level last
// finished. One object per running engine (Engine::state), made on first use
// and never saved (saved progress lives in the preference store).
#include <array>
#include <string>

#include "engine/math.h"

namespace eng {
class Engine;
}

namespace game {

/// One level's shared state. The family of level behaviours is one
/// implementation pointed at its own level's record.
struct LevelState {
  float angle = 0;       ///< steering angle of the last drag
  eng::Vec3 poss;        ///< where the pointer was last released
  int tasks = 0;         ///< the completion counter
  int balls = 0;         ///< the second counter (levels 3 to 8 only)
  bool down = false;     ///< the first press of the level came
  bool timer = false;    ///< the level's clock runs
  // The task counter alone can step past its target when two tasks finish in
  // one frame, so completion is remembered as well.
  bool done = false;
  bool countsBalls = false;

  /// Level start: zero angle and release point, counters 0, flags false.
  void reset();
};

class GameManager {
 public:
  static constexpr int kLevels = 8;

  /// The engine's one instance.
  static GameManager& Instance(eng::Engine& engine);

  GameManager();
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  /// 1 … 8; 0 (and anything out of range) is the test copy of level 1.
  LevelState& level(int n) { return levels_[n >= 0 && n <= kLevels ? n : 0]; }

  std::string played_level;

 private:
  std::array<LevelState, kLevels + 1> levels_;

 public:
  // The names each level's state goes by in the game's scripts.
  // Test copy of level 1.
  float& temp_angle_t = levels_[0].angle;
  eng::Vec3& temp_poss_t = levels_[0].poss;
  int& jump_count_1_t = levels_[0].tasks;
  bool& down_check_1_t = levels_[0].down;
  bool& timer_check_1_t = levels_[0].timer;
  // Level 1.
  float& temp_angle = levels_[1].angle;
  eng::Vec3& temp_poss = levels_[1].poss;
  int& jump_count_1 = levels_[1].tasks;
  bool& down_check_1 = levels_[1].down;
  bool& timer_check_1 = levels_[1].timer;
  // Level 2.
  float& temp_angle_2 = levels_[2].angle;
  eng::Vec3& temp_poss_2 = levels_[2].poss;
  int& jump_count_2 = levels_[2].tasks;
  bool& down_check_2 = levels_[2].down;
  bool& timer_check_2 = levels_[2].timer;
  // Levels 3 to 8: jump_count_N counts balls, jump_count_Na every task.
  float& temp_angle_3 = levels_[3].angle;
  eng::Vec3& temp_poss_3 = levels_[3].poss;
  int& jump_count_3 = levels_[3].balls;
  int& jump_count_3a = levels_[3].tasks;
  bool& down_check_3 = levels_[3].down;
  bool& timer_check_3 = levels_[3].timer;
  float& temp_angle_4 = levels_[4].angle;
  eng::Vec3& temp_poss_4 = levels_[4].poss;
  int& jump_count_4 = levels_[4].balls;
  int& jump_count_4a = levels_[4].tasks;
  bool& down_check_4 = levels_[4].down;
  bool& timer_check_4 = levels_[4].timer;
  float& temp_angle_5 = levels_[5].angle;
  eng::Vec3& temp_poss_5 = levels_[5].poss;
  int& jump_count_5 = levels_[5].balls;
  int& jump_count_5a = levels_[5].tasks;
  bool& down_check_5 = levels_[5].down;
  bool& timer_check_5 = levels_[5].timer;
  float& temp_angle_6 = levels_[6].angle;
  eng::Vec3& temp_poss_6 = levels_[6].poss;
  int& jump_count_6 = levels_[6].balls;
  int& jump_count_6a = levels_[6].tasks;
  bool& down_check_6 = levels_[6].down;
  bool& timer_check_6 = levels_[6].timer;
  float& temp_angle_7 = levels_[7].angle;
  eng::Vec3& temp_poss_7 = levels_[7].poss;
  int& jump_count_7 = levels_[7].balls;
  int& jump_count_7a = levels_[7].tasks;
  bool& down_check_7 = levels_[7].down;
  bool& timer_check_7 = levels_[7].timer;
  float& temp_angle_8 = levels_[8].angle;
  eng::Vec3& temp_poss_8 = levels_[8].poss;
  int& jump_count_8 = levels_[8].balls;
  int& jump_count_8a = levels_[8].tasks;
  bool& down_check_8 = levels_[8].down;
  bool& timer_check_8 = levels_[8].timer;
};

}  // namespace game
