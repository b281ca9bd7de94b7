#include "gameplay/game_manager.h"

namespace game {

GameManager& GameManager::Instance() {
  static GameManager* instance = new GameManager();  // lives to the end of the program
  return *instance;
}

bool& LevelSet::done() const {
  GameManager& g = GameManager::Instance();
  return level == 0 ? g.level_done_t : g.level_done[level];
}

void LevelSet::reset() const {
  GameManager& g = GameManager::Instance();
  g.*angle = 0;
  g.*poss = {};
  g.*tasks = 0;
  if (balls) g.*balls = 0;
  g.*down = false;
  g.*timer = false;
  done() = false;
}

const LevelSet& levelSet(int level) {
  using G = GameManager;
  static const LevelSet sets[9] = {
      {&G::temp_angle_t, &G::temp_poss_t, &G::jump_count_1_t, nullptr, &G::down_check_1_t, &G::timer_check_1_t, 0},
      {&G::temp_angle, &G::temp_poss, &G::jump_count_1, nullptr, &G::down_check_1, &G::timer_check_1, 1},
      {&G::temp_angle_2, &G::temp_poss_2, &G::jump_count_2, nullptr, &G::down_check_2, &G::timer_check_2, 2},
      {&G::temp_angle_3, &G::temp_poss_3, &G::jump_count_3a, &G::jump_count_3, &G::down_check_3, &G::timer_check_3, 3},
      {&G::temp_angle_4, &G::temp_poss_4, &G::jump_count_4a, &G::jump_count_4, &G::down_check_4, &G::timer_check_4, 4},
      {&G::temp_angle_5, &G::temp_poss_5, &G::jump_count_5a, &G::jump_count_5, &G::down_check_5, &G::timer_check_5, 5},
      {&G::temp_angle_6, &G::temp_poss_6, &G::jump_count_6a, &G::jump_count_6, &G::down_check_6, &G::timer_check_6, 6},
      {&G::temp_angle_7, &G::temp_poss_7, &G::jump_count_7a, &G::jump_count_7, &G::down_check_7, &G::timer_check_7, 7},
      {&G::temp_angle_8, &G::temp_poss_8, &G::jump_count_8a, &G::jump_count_8, &G::down_check_8, &G::timer_check_8, 8},
  };
  return sets[level >= 0 && level <= 8 ? level : 0];
}

}  // namespace game
