#pragma once
// What a level shows a child who cannot read: how many balls and hoops are
// still to do (TaskCount: one icon each, the done ones faded), and, the first
// time level 1 is played, a hand that drags from the dolphin to a ball
// (DragHint), gone at the first press.
#include <string>

#include "engine/behaviour.h"
#include "engine/registry.h"
#include "gameplay/lookup.h"

namespace game {

/// On the count's object; its children are the icons "count_ball_1" … and
/// "count_hoop_1" …, one for each ball and hoop of the level.
class TaskCount : public eng::Behaviour {
 public:
  TaskCount() : find_(*this) {}

  // Settings.
  int level = 1;  ///< whose state set's task counter says when to count again (0: the test copy)

  void update() override;

 private:
  void show(const char* kind, int all, int left);
  Lookup find_;
  int counted_ = -1;  // the task counter at the last count
};

/// On the hand's object, in the pool. Shows itself only while the level's
/// stars key holds nothing.
class DragHint : public eng::Behaviour {
 public:
  DragHint() : find_(*this) {}

  // Settings.
  std::string starsKey = "Level_1_Stars";
  std::string from = "fish";  ///< where each drag of the hand starts
  std::string to = "ball_1";  ///< where it ends; the nearest ball once that one is gone

  void start() override;
  void update() override;

 private:
  eng::GameObject* target(const eng::GameObject* fish);
  Lookup find_;
  float t_ = 0;
  eng::Vec3 start_, end_;
};

void registerLevelHud(eng::Registry& registry);

}  // namespace game
