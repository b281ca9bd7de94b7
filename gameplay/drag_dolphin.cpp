/*
 * Steers the dolphin from pointer events and passes each press, drag step and release on to
 * subscribers. The drag step and the level controller share the level's record: change_rotation
 * writes the angle there and the drag reads it back, so the controller type and the set number of
 * a member must belong together.
 */
#include "gameplay/drag_dolphin.h"

#include "engine/camera.h"
#include "engine/engine.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_controller.h"
#include "sprite2d/sprite.h"

namespace game {

void DragDolphin::onPointerDown() { ActionDownEvent.raise(); }

void DragDolphin::onPointerDrag() {
  eng::GameObject* fish = find_("fish");
  eng::Camera* cam = eng::Camera::main_(engine());
  if (!fish || !cam) {
    if (!cam) find_.missing("main camera");
    return;
  }
  eng::Vec2 pointer = engine().input().pointer;
  eng::Vec3 screen{pointer.x, pointer.y, 0};
  eng::Vec3 target = cam->screenToWorld(screen);
  fish->lookAt(target);
  if (eng::GameObject* main = find_("Main")) {
    if (auto* controller = dynamic_cast<LevelController*>(main->get(controllerType_)))
      controller->change_rotation(screen);
    else
      find_.missing(std::string(controllerType_) + " on \"Main\"");
  }
  // The step needs the heading from lookAt, so it comes before the next line replaces that
  // rotation with a plain z angle. At speed 10 and a frame of 0.02 s it is 0.2 units.
  fish->translate({0, 0, speed * engine().time().deltaTime});
  fish->setLocalEulerAngles({0, 0, GameManager::Instance(engine()).level(set_).angle});
  ActionMoveEvent.raise();
}

void DragDolphin::onPointerUp() {
  engine().input().cursorVisible = true;
  ActionUpEvent.raise();
}

void DragDolphin::update() {
  eng::GameObject* fish = find_("fish");
  if (!fish) return;
  auto* sprite = fish->get<s2d::Sprite>();
  if (!sprite) return;
  float z = fish->eulerAngles().z;
  // Mirrors vertically strictly between 150 and 300 degrees: 200 gives y scale -1, while 150
  // itself stays upright.
  sprite->setScale(z > 150 && z < 300 ? eng::Vec3{1, -1, 1} : eng::Vec3{1, 1, 1});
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
