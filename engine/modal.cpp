/*
 * Ties an object's time among the engine's open modals to the enabling and disabling of its Modal
 * behaviour.
 */
#include "engine/modal.h"

#include "engine/engine.h"

namespace eng {

void Modal::onEnable() { engine().openModal(object(), backOp, backTarget); }

void Modal::onDisable() { engine().closeModal(object()); }

void registerModal(Registry& registry) {
  registry.add<Modal>("Modal").setting("backOp", &Modal::backOp).setting("backTarget", &Modal::backTarget);
}

}  // namespace eng
