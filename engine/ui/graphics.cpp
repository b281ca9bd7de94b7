/*
 * Has graphics ask for the UI system as they awake, and keeps slider values within range.
 */
#include "engine/ui/graphics.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/ui/ui_system.h"

namespace eng::ui {

void Graphic::awake() { engine().system<UiSystem>(); }

void Slider::setValue(float v) {
  // NaN would pass through clamp, so it becomes 0, as infinity does.
  if (!std::isfinite(v)) v = 0;
  // A negative maxValue counts as 0, since clamp needs its upper bound no lower than the lower
  // one.
  value_ = std::clamp(v, 0.0f, std::max(0.0f, maxValue));
}

float Slider::fraction() const { return maxValue > 0 ? std::clamp(value_ / maxValue, 0.0f, 1.0f) : 0.0f; }

}  // namespace eng::ui
