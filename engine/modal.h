#pragma once
// A panel that holds the player's whole attention while its object is
// active: presses outside it reach nothing, and the back key goes to the top
// one alone (calling `backOp` on its object, or doing nothing) instead of to
// whatever lies behind it. The one opened last is on top.
#include <string>

#include "engine/behaviour.h"
#include "engine/registry.h"

namespace eng {

class Modal : public Behaviour {
 public:
  std::string backOp;   ///< the operation the back key calls; empty: the key does nothing here
  ObjectRef backTarget;  ///< the object it is called on; empty: this one

  void onEnable() override;
  void onDisable() override;
};

void registerModal(Registry& registry);

}  // namespace eng
