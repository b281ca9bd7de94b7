#pragma once
// An on-screen control bound to an operation: on press (or release, or a
// click: press and release over the same object) it invokes `call` on the
// behaviours of `target`, just as a scene binding says.
#include <string>

#include "engine/behaviour.h"
#include "engine/registry.h"

namespace eng {

class Control : public Behaviour {
 public:
  std::string on = "press";  ///< "press", "release" or "click"
  ObjectRef target;
  std::string call;

  void onPointerDown() override;
  void onPointerUp() override;
  /// Invokes the bound operation now.
  void fire();
};

void registerControl(Registry& registry);

}  // namespace eng
