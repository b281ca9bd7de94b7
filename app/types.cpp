/*
 * Gathers the registration calls of the engine and game modules behind one function, and supplies
 * the fixed list of scene names. The two functions share no state.
 */
#include "app/types.h"

#include "adsdk/views.h"
#include "ads/mob_ads_network.h"
#include "flow/flow.h"
#include "gameplay/gameplay.h"
#include "promo/promo.h"

#include "effects/effects.h"

#include "engine/audio/audio_source.h"
#include "engine/builtin.h"
#include "engine/particles/particle_system.h"
#include "engine/ui/ui.h"
#include "engine/physics/physics.h"
#include "engine/registry.h"
#include "sprite2d/sprite.h"

namespace app {

void registerAllTypes(eng::Registry& registry) {
  eng::registerEngineTypes(registry);
  s2d::registerSprite2d(registry);
  eng::ui::registerUi(registry);
  eng::registerParticles(registry);
  fx::registerEffects(registry);
  eng::registerPhysics(registry);
  eng::registerAudio(registry);
  game::registerGameplay(registry);
  flow::registerFlow(registry);
  adsdk::registerAdSdk(registry);
  ads::registerAds(registry);
  promo::registerPromo(registry);
}

const char* const* buildScenes(int* count) {
  // Static storage keeps the returned pointer valid for the whole run, and the caller must not
  // free it. A scene's position is its index, so reordering renumbers scenes; the count below is
  // written by hand and must change with the list.
  static const char* const kScenes[] = {"Main_Menu", "Selection", "Level_1", "Level_2", "Level_3",
                                        "Level_4",   "Level_5",   "Level_6", "Level_7", "Level_8"};
  *count = 10;
  return kScenes;
}

}  // namespace app
