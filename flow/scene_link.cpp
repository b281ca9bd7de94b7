/*
 * Loads the scene named in its setting when the registered open op is called.
 */
#include "flow/scene_link.h"

#include "engine/engine.h"

namespace flow {

void SceneLink::open() { engine().loadScene(scene); }

void registerFlow(eng::Registry& registry) {
  registry.add<SceneLink>("SceneLink").setting("scene", &SceneLink::scene).op("open", &SceneLink::open);
}

}  // namespace flow
