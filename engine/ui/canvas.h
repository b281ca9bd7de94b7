#pragma once
// A UI canvas: the logical 960 x 640 screen in canvas pixels (origin
// bottom-left, y up). Everything below its object is laid out on it. The
// enabled flag shows or hides the whole canvas.
#include "engine/behaviour.h"
#include "engine/registry.h"

namespace eng {
class Camera;
}

namespace eng::ui {

enum class RenderMode {
  Overlay,  ///< on top of everything
  Camera,   ///< drawn through a camera, after the world and before overlays
};

class Canvas : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::Overlay;
  ObjectRef camera;      ///< the object whose Camera draws this canvas (Camera mode)
  int sortingOrder = 0;  ///< higher canvases are drawn later, on top

  void setRenderMode(RenderMode mode) { renderMode = mode; }
  /// The camera for Camera mode; nullptr clears it.
  void setCamera(Camera* camera);
  /// The camera that draws this canvas now, or nullptr (none set, or it is gone).
  Camera* drawingCamera() const;
  /// False when the canvas should not be drawn at all (its camera is set but gone or off).
  bool visibleThroughCamera() const;

  void awake() override;
};

}  // namespace eng::ui
