/*
 * Turns the runtime's calls on a behaviour into log lines that a test can count, all written by
 * one helper that puts the object's name into the line. The registration at the end ties the text
 * names used for settings and operations to the fields and methods, so a rename there also breaks
 * whatever refers to the old text.
 */
#include "tests/support/probe.h"

#include "engine/engine.h"

namespace testing_support {

using eng::GameObject;
using eng::Registry;
using eng::Routine;
using eng::WaitSeconds;
using eng::WaitRealtime;

void Probe::say(const char* what) { engine().log().line("probe " + object().name() + " " + what); }

void Probe::awake() {
  say("awake");
  if (!singleton) return;
  // A namesake counts only once it is kept across loads, so of two fresh copies the first to awake
  // stays.
  for (GameObject* o : engine().objects())
    if (o != &object() && o->name() == object().name() && o->keptAcrossLoads()) {
      say("duplicate");
      engine().destroy(object());
      // Without this return the duplicate would go on to be marked as kept itself.
      return;
    }
  engine().dontDestroyOnLoad(object());
}
void Probe::onEnable() { say("enable"); }
void Probe::start() { say("start"); }
void Probe::update() {
  if (logUpdates) say("update");
}
void Probe::onDisable() { say("disable"); }
void Probe::onDestroy() { say("destroy"); }
void Probe::onPointerDown() { say("press"); }
void Probe::onPointerUp() { say("release"); }
void Probe::ping() { say("ping"); }
void Probe::pingLater() { invoke("ping", 1.2f); }
void Probe::destroySelf() {
  engine().destroy(object());
  say("destroy requested");  // the handler runs to its end; destruction comes at the end of the frame
}
void Probe::loadNext() {
  if (!nextScene.empty()) engine().loadScene(nextScene);
}

void Probe::waitAndPing() {
  // The probe comes in as a parameter, not a capture: the coroutine frame copies parameters, while
  // captures would die with the temporary lambda.
  startRoutine([](Probe* self) -> Routine {
    co_await WaitSeconds(1.0);
    self->say("game-time wait over");
    co_await WaitRealtime(1.0);
    self->say("real-time wait over");
  }(this));
}

void registerProbe(Registry& registry) {
  registry.add<Probe>("Probe")
      .setting("logUpdates", &Probe::logUpdates)
      .setting("singleton", &Probe::singleton)
      .setting("nextScene", &Probe::nextScene)
      .op("ping", &Probe::ping)
      .op("ping_later", &Probe::pingLater)
      .op("destroy_self", &Probe::destroySelf)
      .op("load_next", &Probe::loadNext)
      .op("wait_and_ping", &Probe::waitAndPing);
}

}  // namespace testing_support
