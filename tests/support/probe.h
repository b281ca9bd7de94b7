#pragma once
// A diagnostic behaviour for the runtime's own test scenes (tests only, never
// in the shipped game): it writes its lifecycle to the log ("probe NAME
// awake") and offers a few operations that exercise the runtime from a scene
// file or a script.
#include <string>

#include "engine/behaviour.h"

namespace eng {
class Registry;
}

namespace testing_support {

class Probe : public eng::Behaviour {
 public:
  bool logUpdates = false;  ///< also log every frame step
  bool singleton = false;   ///< keep the first of this name across loads; later copies destroy themselves in awake
  std::string nextScene;    ///< scene that `load_next` loads

  void awake() override;
  void onEnable() override;
  void start() override;
  void update() override;
  void onDisable() override;
  void onDestroy() override;
  void onPointerDown() override;
  void onPointerUp() override;

  void ping();
  void pingLater();   ///< ping after 1.2 s of game time
  void destroySelf();
  void loadNext();
  void waitAndPing(); ///< a routine: 1 s of game time, then 1 s of real time, pinging after each

 private:
  void say(const char* what);
};

void registerProbe(eng::Registry& registry);

}  // namespace testing_support
