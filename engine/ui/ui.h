#pragma once
// The UI layer: canvases and the elements laid out on them.
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace eng {
class Registry;
}

namespace eng::ui {
/// Registers Canvas, RectTransform, Image, RawImage, Text, Slider and UIButton.
void registerUi(Registry& registry);
}  // namespace eng::ui
