/*
 * Passes one registry to each effect's own register function in turn; a new effect needs its call
 * added here to be registered with the rest.
 */
#include "effects/effects.h"

#include "effects/bg_scrollling.h"
#include "effects/blink_effect.h"
#include "effects/buoyancy.h"
#include "effects/scale_icons.h"
#include "effects/scroll_script.h"
#include "effects/slide_effect.h"
#include "effects/smooth_follow_2d.h"
#include "effects/tween_effect.h"

namespace fx {

void registerEffects(eng::Registry& registry) {
  registerTweenEffects(registry);
  registerBlinkEffect(registry);
  registerSlideEffect(registry);
  registerScrollScript(registry);
  registerScaleIcons(registry);
  registerSmoothFollow2D(registry);
  registerBgScrollling(registry);
  registerBuoyancy(registry);
}

}  // namespace fx
