/*
 * Turns a pointer event on this object into a message to a target: one setting picks the event,
 * another the operation sent. A missing target or an unanswered message is logged and otherwise
 * ignored.
 */
#include "engine/control.h"

#include "engine/engine.h"

namespace eng {

void Control::onPointerDown() {
  if (on == "press") fire();
}

void Control::onPointerUp() {
  if (on == "release") fire();
  else if (on == "click" && engine().pick(engine().input().pointer) == &object()) fire();
}

void Control::fire() {
  GameObject* t = target.get(engine());
  if (!t) {
    engine().log().line("Control '" + object().name() + "': target '" + target.name + "' is missing");
    return;
  }
  if (!engine().sendMessage(*t, call))
    engine().log().line("Control '" + object().name() + "': nothing on '" + t->name() + "' answers '" + call + "'");
}

void registerControl(Registry& registry) {
  registry.add<Control>("Control")
      .setting("on", &Control::on)
      .setting("target", &Control::target)
      .setting("call", &Control::call)
      .op("fire", &Control::fire);
}

}  // namespace eng
