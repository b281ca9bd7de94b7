#include "gameplay/drag_dolphin.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/control.h"
#include "engine/physics/physics.h"
#include "engine/engine.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_controller.h"
#include "sprite2d/sprite.h"

namespace game {

namespace {
constexpr float kSettleSpeed = 90;   // degrees a second back to level
constexpr float kBreathRate = 2.6f;  // radians a second: a breath every 2.4 s
}  // namespace

void DragDolphin::onPointerDown() {
  lastPointer_ = {-1, -1};
  ActionDownEvent.raise();
}

void DragDolphin::onPointerDrag() { dragStep(engine().input().pointer); }

void DragDolphin::dragStep(eng::Vec2 pointer) {
  eng::GameObject* fish = find_("fish");
  eng::Camera* cam = eng::Camera::main_(engine());
  if (!fish || !cam) {
    if (!cam) find_.missing("main camera");
    return;
  }
  if (pointer.x != lastPointer_.x || pointer.y != lastPointer_.y) {
    heldPoint_ = cam->screenToWorld({pointer.x, pointer.y, 0});
    lastPointer_ = pointer;
  }
  eng::Vec3 target = heldPoint_;
  eng::Vec3 screen = cam->worldToScreen(target);
  screen.z = 0;
  fish->lookAt(target);
  if (eng::GameObject* main = find_("Main")) {
    if (auto* controller = dynamic_cast<LevelController*>(main->get(controllerType_)))
      controller->change_rotation(screen);
    else
      find_.missing(std::string(controllerType_) + " on \"Main\"");
  }
  fish->translate({0, 0, speed * engine().time().deltaTime});
  fish->setLocalEulerAngles({0, 0, GameManager::Instance(engine()).level(set_).angle});
  ActionMoveEvent.raise();
}

void DragDolphin::onPointerUp() {
  engine().input().cursorVisible = true;
  ActionUpEvent.raise();
}

// The engine hands a press only to the collider under it when it begins; one
// made on the pool while the steering area was off is taken over here.
void DragDolphin::takeOverHeldPress() {
  const eng::Input& in = engine().input();
  auto* area = object().get<eng::BoxCollider>();
  const bool areaOn = area && area->enabled();
  if (in.down && !areaOn) {
    eng::GameObject* hit = engine().pick(in.pointer);
    pendingPress_ = !hit || !hit->get<eng::Control>();  // a press on a control is the control's
  }
  if (in.up) {
    pendingPress_ = false;
    if (tookOver_) {
      tookOver_ = false;
      onPointerUp();
    }
    return;
  }
  if (tookOver_ && in.held && !in.down) dragStep(in.pointer);
  if (pendingPress_ && in.held && areaOn) {
    pendingPress_ = false;
    tookOver_ = true;
    onPointerDown();
  }
}

void DragDolphin::update() {
  takeOverHeldPress();
  eng::GameObject* fish = find_("fish");
  if (!fish) return;
  auto* sprite = fish->get<s2d::Sprite>();
  if (!sprite) return;
  const bool idle = idleDolphin(*fish);
  float z = fish->eulerAngles().z;
  eng::Vec3 flip = z > 150 && z < 300 ? eng::Vec3{1, -1, 1} : eng::Vec3{1, 1, 1};
  if (idle) {
    // A slow breath in the drawing alone: no collider moves.
    const float b = std::sin(static_cast<float>(engine().time().time) * kBreathRate);
    flip = {flip.x * (1 - 0.025f * b), flip.y * (1 + 0.05f * b), 1};
  }
  sprite->setScale(flip);
}

// Unsteered, the dolphin turns back level, so it never wanders or rests
// standing on its tail or nose-down in the sand: a wandering one as its
// facing shows (upright), a resting one upright or belly up, whichever is
// nearer (the flip shows it upright). True when it is left to itself.
bool DragDolphin::idleDolphin(eng::GameObject& fish) {
  eng::GameObject* main = find_("Main");
  auto* controller = main ? dynamic_cast<LevelController*>(main->get(controllerType_)) : nullptr;
  if (!controller || !controller->unsteered(fish)) return false;
  const bool idle = !controller->wandering(fish);
  eng::Vec3 e = fish.localEulerAngles();
  float z = std::fmod(e.z, 360.0f);
  if (z < 0) z += 360;
  float level;
  if (idle) level = z <= 90 ? 0.0f : z < 270 ? 180.0f : 360.0f;
  else level = z < 180 ? 0.0f : 360.0f;
  if (z == level || (level == 360 && z == 0)) return idle;  // level already: the body is left alone
  const float step = kSettleSpeed * engine().time().deltaTime;
  z = std::fabs(level - z) <= step ? level : z + (level > z ? step : -step);
  fish.setLocalEulerAngles({e.x, e.y, z >= 360 ? z - 360 : z});
  return idle;
}

void registerDragDolphins(eng::Registry& registry) {
  struct Member {
    const char* type;
    const char* controller;
    int set;
  };
  // Static because each factory below keeps a reference to its row and may run after this function
  // has returned.
  static const Member members[] = {{"Drag_dolphin", "Level_1", 1},   {"Drag_dolphin_2", "Level_2", 2},
                                   {"Drag_dolphin_3", "Level_3", 3}, {"Drag_dolphin_4", "Level_4", 4},
                                   {"Drag_dolphin_5", "Level_5", 5}, {"Drag_dolphin_6", "Level_6", 6},
                                   {"Drag_dolphin_7", "Level_7", 7}, {"Drag_dolphin_8", "Level_8", 8},
                                   {"Drag_dolphin_Test", "Level_1_Test", 0}};
  for (const Member& m : members)
    registry.add<DragDolphin>(m.type, [&m] { return std::make_unique<DragDolphin>(m.controller, m.set); });
}

}  // namespace game
