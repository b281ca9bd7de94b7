/*
 * Ties a canvas to its camera by object reference, looked up afresh on each query so that a
 * destroyed camera reads as gone.
 */
#include "engine/ui/canvas.h"

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/ui/ui_system.h"

namespace eng::ui {

void Canvas::setCamera(Camera* c) {
  if (!c) {
    camera = {};
    return;
  }
  camera.name = c->object().name();
  camera.id = c->object().id();
}

Camera* Canvas::drawingCamera() const {
  GameObject* o = camera.get(engine());
  return o ? o->get<Camera>() : nullptr;
}

bool Canvas::visibleThroughCamera() const {
  // A Camera-mode canvas with no camera named still counts as visible.
  if (renderMode != RenderMode::Camera || camera.empty()) return true;
  Camera* c = drawingCamera();
  return c && c->isActiveAndEnabled();
}

void Canvas::awake() { engine().system<UiSystem>(); }

}  // namespace eng::ui
