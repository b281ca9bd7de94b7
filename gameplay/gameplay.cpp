/*
 * Passes one registry to each family of level behaviours in turn, so callers need a single call; a
 * new family is added to the list here.
 */
#include "gameplay/gameplay.h"

#include "gameplay/check_fish.h"
#include "gameplay/drag_dolphin.h"
#include "gameplay/level_controller.h"
#include "gameplay/level_end.h"
#include "gameplay/level_hud.h"
#include "gameplay/task_tracker.h"

namespace game {

void registerGameplay(eng::Registry& registry) {
  registerLevelControllers(registry);
  registerDragDolphins(registry);
  registerTaskTrackers(registry);
  registerCheckFish(registry);
  registerLevelEnd(registry);
  registerLevelHud(registry);
}

}  // namespace game
