#include "app/types.h"

#include "engine/builtin.h"
#include "engine/registry.h"

namespace app {

void registerAllTypes(eng::Registry& registry) {
  eng::registerEngineTypes(registry);
}

const char* const* buildScenes(int* count) {
  static const char* const kScenes[] = {"Main_Menu", "Selection", "Level_1", "Level_2", "Level_3",
                                        "Level_4",   "Level_5",   "Level_6", "Level_7", "Level_8"};
  *count = 10;
  return kScenes;
}

}  // namespace app
