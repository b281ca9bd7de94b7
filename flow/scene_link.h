#pragma once
// A control that opens a scene by name: the plain menus bind their buttons'
// presses to its `open`.
#include <string>

#include "engine/behaviour.h"

namespace eng {
class Registry;
}

namespace flow {

class SceneLink : public eng::Behaviour {
 public:
  std::string scene;
  void open();
};

void registerFlow(eng::Registry& registry);

}  // namespace flow
