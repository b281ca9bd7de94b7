/*
 * Builds the shared level records once per engine and clears one at its level's start.
 */
#include "gameplay/game_manager.h"

#include "engine/engine.h"

namespace game {

GameManager& GameManager::Instance(eng::Engine& engine) { return engine.state<GameManager>(); }

GameManager::GameManager() {
  for (int n = 3; n <= kLevels; ++n) levels_[n].countsBalls = true;
}

// countsBalls is left alone, as only the constructor sets it.
void LevelState::reset() {
  angle = 0;
  poss = {};
  tasks = 0;
  balls = 0;
  down = false;
  timer = false;
  done = false;
}

}  // namespace game
