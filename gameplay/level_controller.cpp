/*
 * Runs a level's dolphin: it wanders by itself, obeys arrows, jumps and drags, and is held inside
 * the stage while the camera follows. The wander is a loop of tweens, move_fish_1 and move_fish_2
 * calling each other back by registered name. Arrows and jumps pause that loop through holdWander,
 * and update starts it again once the dolphin dives. The drag handler calls change_rotation and
 * reads the angle back from the level's GameManager record. One class serves the whole family
 * through a table of traits; next and back lead to the selection screen, except that next in level
 * 8 plays a closing sequence.
 */
#include "gameplay/level_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "gameplay/level_stars.h"
#include "tween/tween.h"

namespace game {


namespace {

// Each entry is a name, the z angle to swing to and the speed: ball_1 turns to -3 at speed 3 and
// back, over and over.
const std::vector<StagePiece> kLevel1Pieces = {{"ball_1", -3, 3},   {"ball_2", -3, 2.75f}, {"ball_3", -3, 2},
                                               {"tube_1", -6, 15},  {"tube_2_b", -3, 2.75f}, {"tube_3_b", -3, 2}};
const std::vector<StagePiece> kThreeBalls = {{"ball_1", -3, 3}, {"ball_2", -3, 2.75f}, {"ball_3", -3, 2}};
const std::vector<StagePiece> kSixBalls = {{"ball_1", -3, 3}, {"ball_2", -3, 2.75f}, {"ball_3", -3, 2},
                                           {"ball_4", -3, 3}, {"ball_5", -3, 2.75f}, {"ball_6", -3, 2}};

std::vector<StagePiece> plus(std::vector<StagePiece> a, const std::vector<StagePiece>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What differs between the members of the family.
const std::vector<LevelTraits>& levelTable() {
  // Static because the factories made in registerLevelControllers keep references to these rows.
  // The next level of Level_8 is not read, since next branches to closingSequence first.
  static const std::vector<LevelTraits> table = {
      // type           set depth  next scene      logs   phase  lvl8
      {"Level_1", 1, 2.12f, 2, "Level_1", false, true, false, kLevel1Pieces},
      {"Level_2", 2, -1.61f, 3, "Level_2", true, true, false, kThreeBalls},
      {"Level_3", 3, -1.61f, 4, "Level_3", true, true, false, kThreeBalls},
      {"Level_4", 4, -1.61f, 5, "Level_4", true, true, false,
       plus(kSixBalls, {{"tube_1", -6, 15}, {"tube_2_b", -6, 15}})},
      {"Level_5", 5, -1.61f, 6, "Level_5", true, true, false, kSixBalls},
      {"Level_6", 6, -1.61f, 7, "Level_6", true, true, false, plus(kSixBalls, {{"ball_7", -3, 2}, {"ball_8", -3, 2}})},
      {"Level_7", 7, -1.61f, 8, "Level_7", true, true, false,
       {{"ball_7", -3, 3}, {"ball_2", -3, 2.75f}, {"ball_3", -3, 2}, {"ball_4", -3, 3}, {"ball_5", -3, 2.75f},
        {"ball_6", -3, 2}, {"ball_8", -3, 2}, {"tube_2_b", -3, 2.75f}, {"tube_3_b", -3, 2}}},
      {"Level_8", 8, -1.61f, 0, "Level_8", false, true, true,
       {{"ball_6", -3, 3}, {"ball_2", -3, 2.75f}, {"ball_7", -3, 2}, {"ball_2a", -3, 3}, {"ball_6a", -3, 2.75f},
        {"ball_7a", -3, 2}}},
      {"Level_1_Test", 0, 2.12f, 2, "Level_1", false, false, false, kLevel1Pieces},
  };
  return table;
}

// The gap between these two heights keeps grounded from flickering: it turns true below -2.7,
// false above -0.98, and at -1.5 it stays as it was.
constexpr float kDeep = -2.7f;      // below this the wander may restart
constexpr float kSurfaced = -0.98f; // above this the dolphin has been up
constexpr float kRightBound = 13.51f;
constexpr float kLeftBound = -4.0f;
constexpr float kFishReach = 0.37f;  // half the diagonal of the dolphin's box
constexpr double kSteerRest = 0.3;  // a drag that paused this long no longer steers
constexpr float kClearance = 0.1f;   // a wander leg keeps this far off a bumper

}  // namespace

LevelController::LevelController(const LevelTraits& traits) : traits_(traits), find_(*this) {}

void LevelController::start() {
  if (auto* ads = engine().ads()) ads->levelStarted();
  // The record lives as long as the engine, not the scene, so a retry would otherwise start with
  // the last run's counters and flags.
  GameManager::Instance(engine()).level(traits_.set).reset();
  if (auto* box2 = find_.get<eng::BoxCollider>("box2", "box collider")) box2->setEnabled(false);
  auto& tw = tween::tweens(engine());
  for (const StagePiece& p : traits_.pieces)
    if (eng::GameObject* piece = find_(p.name))
      tw.rotateTo(*piece, {.z = p.z}, {.speed = p.speed, .ease = tween::Ease::Linear, .loop = tween::Loop::PingPong});
}

void LevelController::update() {
  eng::GameObject* fish = find_("fish");
  if (!fish) return;
  auto* body = fish->get<eng::Rigidbody>();
  eng::Vec3 p = fish->position();

  // The wander comes back once per dive.
  if (p.y < kDeep && !grounded) {
    // Steering may have paused the dolphin's tweens, so they are resumed before a new leg is asked
    // for. Setting grounded keeps this from running again each frame of the same dive.
    tween::tweens(engine()).resume(*fish);
    wanderHeld_ = false;
    move_fish_1();
    engine().log().line("grounded ");
    grounded = true;
  }
  if (p.y > kSurfaced) grounded = false;

  // Horizontal steering renews the horizontal velocity every frame.
  if (body) {
    // Vertical velocity is passed through so that a leap or fall goes on. moveVelocity carries the
    // sign, so with both flags set the two lines agree and the later press wins.
    if (right) body->setVelocity({moveVelocity, body->velocity().y, 0});
    if (left) body->setVelocity({moveVelocity, body->velocity().y, 0});
  }

  p = fish->position();
  // A drag step swims towards a world point that may lie off the play plane; this puts the dolphin
  // back at the level's depth.
  fish->setPosition({p.x, p.y, traits_.depth});

  // Camera bands (strict comparisons: the band edges issue nothing).
  if (eng::GameObject* cam = find_("StageCamera")) {
    auto& tw = tween::tweens(engine());
    if (p.x < 3) tw.moveTo(*cam, {.x = 0.0f}, {.speed = 3, .ease = tween::Ease::Linear});
    else if (p.x > 3 && p.x < 7.98f) tw.moveTo(*cam, {.x = 5.03f}, {.speed = 1, .ease = tween::Ease::EaseOutBack});
    else if (p.x > 7.98f && p.x < kRightBound) tw.moveTo(*cam, {.x = 9.57f}, {.speed = 3, .ease = tween::Ease::Linear});
  }

  // Stage bounds.
  p = fish->position();
  if (p.x > kRightBound) fish->setPosition({kRightBound, p.y, p.z});
  p = fish->position();
  if (p.x < kLeftBound) fish->setPosition({kLeftBound, p.y, p.z});

  // The first press starts the timer; every release is remembered.
  LevelState& set = GameManager::Instance(engine()).level(traits_.set);
  const eng::Input& in = engine().input();
  // down stays true until the next reset, so a clock stopped later is not restarted by another
  // press.
  if (in.down && !set.down) {
    set.timer = true;
    set.down = true;
  }
  if (in.up) set.poss = {in.pointer.x, in.pointer.y, 0};

  // On a desktop the arrow keys and space do what the on-screen arrows and jump do.
  if (in.right.down) right_move();
  if (in.left.down) left_move();
  if (in.right.up || in.left.up) stop_fish();
  if (in.space.down) up_fish();
}

// Turns a screen point into a steering angle in degrees, plus initialRotation. A point 3 right of
// and 3 above the dolphin gives a direction of about (0.71, 0.71), so 45 before the offset.
// dragStep reads the stored angle right after this call, and the time noted here keeps unsteered
// false for the next 0.3 s.
void LevelController::change_rotation(eng::Vec3 pos) {
  eng::GameObject* camObj = currentCamera.get(engine());
  eng::Camera* cam = camObj ? camObj->get<eng::Camera>() : eng::Camera::main_(engine());
  eng::GameObject* fish = find_("fish");
  if (!cam || !fish) {
    if (!cam) find_.missing("camera for change_rotation");
    return;
  }
  eng::Vec3 w = cam->screenToWorld(pos);
  _mousePosition = {w.x, w.y};
  eng::Vec3 f = fish->position();
  _direction = eng::Vec2{w.x - f.x, w.y - f.y}.normalized();
  _angle = std::atan2(_direction.y, _direction.x) * 57.29578f + static_cast<float>(initialRotation);
  lastSteer_ = engine().time().time;
  GameManager::Instance(engine()).level(traits_.set).angle = _angle;
}

void LevelController::move_fish_1() { wanderLeg(true); }
void LevelController::move_fish_2() { wanderLeg(false); }

// Swims one straight leg to a randomly picked x and y, then hands over to the other move_fish op,
// so the wander goes on until paused or replaced. In level 8 a dolphin at x 6.59 or beyond picks
// its x from xx22 instead.
void LevelController::wanderLeg(bool first) {
  eng::GameObject* fish = find_("fish");
  int i = engine().random().range(0, 6);
  int j = engine().random().range(0, 6);
  if (!traits_.levelEight) engine().log().line(std::string(first ? "First : " : "Sec : ") + std::to_string(i));
  if (!fish) return;
  float x = fish->position().x;
  const float* xs = traits_.levelEight && x >= 6.59f ? xx22 : xx;
  fish->setLocalScale(x < xs[i] ? eng::Vec3{1, 1, 0} : eng::Vec3{-1, 1, 0});
  const eng::Vec2 to = shortOfBumpers(fish->position().xy(), {xs[i], yy[j]});
  tween::tweens(engine()).moveTo(*fish, {.x = to.x, .y = to.y},
                                 {.speed = 1, .ease = tween::Ease::Linear, .callbackTarget = &object(),
                                  .callback = first ? "move_fish_2" : "move_fish_1"});
}

// A "stop" or "edge" bumper on the way would end the leg or throw the dolphin
// back, leg after leg: the leg ends just short of the first one instead.
eng::Vec2 LevelController::shortOfBumpers(eng::Vec2 from, eng::Vec2 to) const {
  const eng::Vec2 d{to.x - from.x, to.y - from.y};
  const float len = std::hypot(d.x, d.y);
  // A leg this short has no usable direction, and a length of zero could not be divided by.
  if (len < 1e-4f) return to;
  const eng::Vec2 u{d.x / len, d.y / len};
  float reach = len;
  for (const char* tag : {"stop", "edge"})
    for (eng::GameObject* b : engine().findAllWithTag(tag)) {
      auto* box = b->get<eng::BoxCollider>();
      if (!box) continue;
      // Both boxes stand on a corner: circles round their corners are close enough.
      const float r = box->size.x * 0.7072f + kFishReach + kClearance;
      const eng::Vec2 c{b->position().x - from.x, b->position().y - from.y};
      // along is how far down the path the bumper's centre lies, off2 its squared distance from
      // the path. With a box 1 wide r is about 1.18, so a bumper dead ahead at 5 ends the leg at
      // about 3.82.
      const float along = c.x * u.x + c.y * u.y;
      const float off2 = c.x * c.x + c.y * c.y - along * along;
      // Bumpers behind the start or clear of the path are skipped, which also keeps the root below
      // from being taken of a negative number.
      if (along <= 0 || off2 >= r * r) continue;
      const float enter = along - std::sqrt(r * r - off2);
      // enter is negative when the start is already within the circle; the leg then shrinks to
      // nothing instead of running backwards.
      reach = std::min(reach, std::max(0.0f, enter));
    }
  return {from.x + u.x * reach, from.y + u.y * reach};
}

void LevelController::right_move() {
  if (eng::GameObject* fish = find_("fish")) {
    fish->setLocalScale({1, 1, 0});
    holdWander(*fish);
  }
  right = true;
  moveVelocity = speed;
}

void LevelController::left_move() {
  if (eng::GameObject* fish = find_("fish")) {
    fish->setLocalScale({-1, 1, 0});
    holdWander(*fish);
  }
  left = true;
  moveVelocity = -speed;
}

// Releasing either arrow clears both directions. The wander stays paused, as update brings it back
// on a dive.
void LevelController::stop_fish() {
  left = right = false;
  moveVelocity = 0;
  if (auto* body = find_.get<eng::Rigidbody>("fish", "rigid body")) body->setVelocity({0, body->velocity().y, 0});
}

void LevelController::up_fish() {
  // Refused once the dolphin has been above -0.98, until it dives below -2.7 again.
  if (!grounded) return;
  eng::GameObject* fish = find_("fish");
  if (!fish) return;
  holdWander(*fish);
  if (auto* body = fish->get<eng::Rigidbody>()) body->setVelocity({body->velocity().x, jump, 0});
  if (traits_.jumpLogs) engine().log().line("Dddd !");
  if (!traits_.jumpPhase) return;
  goging_up_or_down = true;
  // v is called by name to end the phase, and is registered just for levels that have one.
  invoke("v", 1.2f);
}

void LevelController::holdWander(eng::GameObject& fish) {
  tween::tweens(engine()).pause(fish);
  wanderHeld_ = true;
}

bool LevelController::unsteered(const eng::GameObject& fish) const {
  if (left || right) return false;
  if (auto* body = fish.get<eng::Rigidbody>(); body && body->useGravity) return false;  // in a leap
  return engine().time().time - lastSteer_ >= kSteerRest;
}

bool LevelController::wandering(const eng::GameObject& fish) const {
  return !wanderHeld_ && tween::tweens(engine()).isTweening(fish);
}

void LevelController::v() { goging_up_or_down = false; }

void LevelController::next() {
  if (traits_.levelEight) {
    closingSequence();
    return;
  }
  std::string key = "Level_" + std::to_string(traits_.nextLevel);
  // A 1 marks the next level as earned, which the selection screen reveals and turns into 2. A
  // level already at 2 is left alone, so replaying an earlier level does not put it through the
  // reveal again.
  if (engine().prefs().getInt(key) != 2) engine().prefs().setInt(key, 1);
  GameManager::Instance(engine()).played_level = traits_.sceneName;
  engine().loadScene("Selection");
}

void LevelController::back() {
  // Emptied so that the selection screen does not celebrate stars from a level finished earlier.
  GameManager::Instance(engine()).played_level = "";
  engine().loadScene("Selection");
}

void LevelController::closingSequence() {
  auto& tw = tween::tweens(engine());
  const char* buttons[] = {"home", "retry", "rateus"};
  const float delays[] = {0, 0.35f, 0.7f};
  for (int k = 0; k < 3; ++k) {
    eng::GameObject* b = find_(buttons[k]);
    if (!b) continue;
    tween::Options o{.time = 0.75f, .delay = delays[k], .ease = tween::Ease::EaseOutElastic};
    // rateus starts last and ends at 0.7 + 0.75 = 1.45 s, so its callback arms the buttons once
    // they have grown.
    if (k == 2) {
      o.callbackTarget = &object();
      o.callback = "change_collider_scale";
    }
    tw.scaleTo(*b, {.x = 1.0f, .y = 1.0f}, o);
  }
  if (eng::GameObject* next = find_("next")) engine().destroy(*next);
  GameManager::Instance(engine()).played_level = "Level_8";
  celebrate(engine(), find_);
}

void LevelController::change_collider_scale() {
  if (!traits_.levelEight) return;
  for (const char* name : {"home", "retry", "rateus"})
    if (eng::GameObject* b = find_(name)) {
      b->add("Drag_Final");
      b->add("ButtonJellyEffect");
    }
}

void registerLevelControllers(eng::Registry& registry) {
  for (const LevelTraits& traits : levelTable()) {
    // Op names must match the strings used for tween callbacks and invoke, or the wander and the
    // jump phase lose their next step.
    auto t = registry.add<LevelController>(traits.type, [&traits] { return std::make_unique<LevelController>(traits); });
    t.setting("speed", &LevelController::speed)
        .setting("jump", &LevelController::jump)
        .setting("currentCamera", &LevelController::currentCamera)
        .setting("initialRotation", &LevelController::initialRotation)
        .op("move_fish_1", &LevelController::move_fish_1)
        .op("move_fish_2", &LevelController::move_fish_2)
        .op("right_move", &LevelController::right_move)
        .op("left_move", &LevelController::left_move)
        .op("stop_fish", &LevelController::stop_fish)
        .op("up_fish", &LevelController::up_fish)
        .op("next", &LevelController::next)
        .op("back", &LevelController::back);
    if (traits.jumpPhase) t.op("v", &LevelController::v);
    if (traits.levelEight) t.op("change_collider_scale", &LevelController::change_collider_scale);
  }
}

}  // namespace game
