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

/// Where a canvas lies on screen is decided by what it holds, never by the
/// order canvases were made in: the scene's own UI, then an ad strip, then
/// panels (the gate, notices, dialogs, pop-ups), then full-screen ads, each
/// above the one before. Within a layer, cameras' canvases come before
/// overlays, then the sorting order decides.
enum class Layer {
  Scene,
  Banner,
  Panel,
  FullScreenAd,
};

enum class RenderMode {
  Overlay,  ///< on top of everything
  Camera,   ///< drawn through a camera, after the world and before overlays
};

class Canvas : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::Overlay;
  ObjectRef camera;      ///< the object whose Camera draws this canvas (Camera mode)
  int sortingOrder = 0;  ///< higher canvases are drawn later, on top, within the layer
  Layer layer = Layer::Scene;  ///< a canvas inside another with a layer of its own is laid out on its own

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
