/*
 * Passes a component's requests to the engine reached through its object, handing itself over as
 * the one concerned. The object and type pointers start null, so none of these calls may run
 * before both are set.
 */
#include "engine/behaviour.h"

#include "engine/engine.h"

namespace eng {

Engine& Behaviour::engine() const { return object_->engine(); }
const Core& Behaviour::core() const { return object_->engine().core(); }
const std::string& Behaviour::typeName() const { return type_->name; }
bool Behaviour::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }
void Behaviour::setEnabled(bool on) { engine().setBehaviourEnabled(*this, on); }
void Behaviour::invoke(std::string_view op, float delay) { engine().invoke(*this, op, delay); }
void Behaviour::startRoutine(Routine routine) { engine().startRoutine(*this, std::move(routine)); }
void Behaviour::stopAllRoutines() { engine().stopRoutines(*this); }

}  // namespace eng
