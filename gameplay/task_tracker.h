#pragma once
// The rules of a level, on every ball, hoop, bumper and the leap trigger
// "box": finished tasks, the level timer and its text, completion with the
// fanfare and the star rating, the leap out of the water and the re-entry,
// and the pushes of the "stop", "edge" and "jumper" bumpers.
//
// Jenral_Sesi … Jenral_Sesi_8 and Jenral_Sesi_Test: one implementation,
// each registered under its own name and driven by its row of the table in
// task_tracker.cpp.
#include <optional>
#include <string>

#include "engine/behaviour.h"
#include "engine/registry.h"
#include "gameplay/lookup.h"

namespace game {

enum class HoopRule {
  ByNameOnExit,         ///< level 1: "tube_1" goes, "tube_2"/"tube_3" lose their "_b"; counted on leaving
  ByNameOnEntry,        ///< test copy: as level 1, counted on entry
  TagRemovesSelf,       ///< own tag "tube": the hoop goes
  TagTwoThreeKeep,      ///< level 4: "tube_2"/"tube_3" lose their "_b", other hoops go
  TagRemovesB,          ///< level 7: every hoop loses its "_b" and stays
  TagRemovesNamed,      ///< level 8: the object found by the hoop's own name goes
};

enum class Jumper { None, A, B, C };

struct TrackerTraits {
  const char* type;
  int set;                       ///< state set: 1 … 8, 0 for the test copy
  int target;                    ///< tasks to finish the level
  const char* starsKey;
  int t1, t2;                    ///< star bounds in whole minutes
  bool otherMustBeFish;
  HoopRule hoops;
  bool collisions;               ///< the bumper rules apply at all
  std::optional<float> edgeD;    ///< "edge" divisor; none: no edge rule
  bool edgeLogs;
  Jumper jumper;
  bool ceiling;
  float reentry;
};

class TaskTracker : public eng::Behaviour {
 public:
  explicit TaskTracker(const TrackerTraits& traits) : traits_(traits), find_(*this) {}

  // Settings.
  float jump = 5;

  // State.
  bool is_grnd = false;
  float temp_time = 0;
  float minutes = 0;
  float seconds = 0;
  /// Seconds the airborne dolphin has stayed under the surface without
  /// reaching the re-entry depth (bouncing on a bumper, say).
  float underWater = 0;

  void start() override;
  void update() override;
  void onTriggerEnter(eng::GameObject& other) override;
  void onTriggerExit(eng::GameObject& other) override;
  void onCollisionEnter(eng::GameObject& other) override;

  /// 3 s of game time after completion: the fanfare gives way to "done".
  eng::Routine stop_sound();
  void next_effect();

  const TrackerTraits& traits() const { return traits_; }

 private:
  void hoopRule(eng::GameObject& other, bool entering);
  void ballRule(eng::GameObject& other);
  void leapRule(eng::GameObject& other);
  void finishTask(const std::string& remove, bool ball);
  void complete();
  int rateStars();  ///< this run's stars, saved when better
  void pushDolphin(float xFactorTimesDt, float vy);
  bool otherOk(const eng::GameObject& other) const { return !traits_.otherMustBeFish || other.name() == "fish"; }

  const TrackerTraits& traits_;
  Lookup find_;
};

void registerTaskTrackers(eng::Registry& registry);

}  // namespace game
