#pragma once
// The level controller on "Main": resets the level's shared state, swings the
// stage pieces, lets the dolphin wander between waypoints, keeps it at its
// depth and inside the stage, pans the camera after it, and answers the
// level's controls (swim right/left, stop, jump, next, back).
//
// Level_1 … Level_8 and Level_1_Test are one implementation, each registered
// under its own name and driven by its row of the table in level_controller.cpp.
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "gameplay/game_manager.h"
#include "gameplay/lookup.h"

namespace game {

struct StagePiece {
  const char* name;
  float z;      ///< swing to this z angle (degrees) and back
  float speed;  ///< degrees per second
};

struct LevelTraits {
  const char* type;        ///< registered name, "Level_3"
  int set;                 ///< state set: 1 … 8, 0 for the test copy
  float depth;             ///< z the dolphin is kept at
  int nextLevel;           ///< level that `next` unlocks; 0: level 8's closing sequence
  const char* sceneName;   ///< written to played_level by `next`
  bool jumpLogs;           ///< "Dddd !" at each jump
  bool jumpPhase;          ///< has goging_up_or_down and `v`
  bool levelEight;         ///< right-half waypoints, silent legs, closing sequence
  std::vector<StagePiece> pieces;
};

class LevelController : public eng::Behaviour {
 public:
  enum class SpriteRotation { Forward = 0 };

  explicit LevelController(const LevelTraits& traits);

  // Settings.
  float speed = 2;
  float jump = 7;
  eng::ObjectRef currentCamera;
  int initialRotation = static_cast<int>(SpriteRotation::Forward);

  // State.
  float moveVelocity = 0;
  bool goging_up_or_down = false;  ///< jump phase, read by the water surface
  bool grounded = false;
  bool left = false, right = false;
  eng::Vec2 _direction, _mousePosition;
  float _angle = 0;

  static constexpr float xx[6] = {-2.0911f, 1.3849f, 3.6491f, 2.4504f, -0.202f, -2.9461f};
  static constexpr float yy[6] = {-2.6f, -2.514f, -2.65f, -1.867f, -1.813f, -1.74f};
  static constexpr float xx22[6] = {7, 9.4f, 11.16f, 13, 10, 12};

  const LevelTraits& traits() const { return traits_; }

  /// The dolphin ("fish") is in the water and steered by neither a drag nor an arrow.
  bool unsteered(const eng::GameObject& fish) const;
  /// Its wander is running: started, neither paused nor ended.
  bool wandering(const eng::GameObject& fish) const;

  void start() override;
  void update() override;

  void change_rotation(eng::Vec3 pos);
  void move_fish_1();
  void move_fish_2();
  void right_move();
  void left_move();
  void stop_fish();
  void up_fish();
  void v();
  void next();
  void back();
  void change_collider_scale();  ///< level 8: arms the closing buttons

 private:
  void holdWander(eng::GameObject& fish);
  void wanderLeg(bool first);
  eng::Vec2 shortOfBumpers(eng::Vec2 from, eng::Vec2 to) const;
  void closingSequence();
  LevelTraits traits_;
  Lookup find_;
  bool wanderHeld_ = false;   // paused by an arrow or a jump, until the next restart
  double lastSteer_ = -1e9;   // game time of the latest drag step
};

void registerLevelControllers(eng::Registry& registry);

}  // namespace game
