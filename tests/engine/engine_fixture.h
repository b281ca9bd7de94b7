#pragma once
// Drives the real engine headless and records lifecycle calls as log lines
// ("rec NAME hook", next to Probe's "probe NAME hook"), so tests assert the
// order of calls rather than the engine's internals.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "tests/engine/temp_dir.h"
#include "tests/support/probe.h"

namespace testing_support {

/// Writes its hooks to the log. Tests hang extra work on `onUpdate`.
class Recorder : public eng::Behaviour {
 public:
  std::string label;  ///< defaults to the object's name
  bool logUpdates = true;
  std::function<void(Recorder&)> onUpdate;
  int calls = 0;  ///< free for a test's own counting

  void say(const std::string& what) { engine().log().line("rec " + name() + " " + what); }
  std::string name() const { return label.empty() ? object().name() : label; }

  void awake() override { say("awake"); }
  void onEnable() override { say("enable"); }
  void start() override { say("start"); }
  void update() override {
    if (logUpdates) say("update");
    if (onUpdate) onUpdate(*this);
  }
  void onDisable() override { say("disable"); }
  void onDestroy() override { say("destroy"); }
  void ping() { say("ping"); }
};

inline void registerRecorder(eng::Registry& registry) {
  registry.add<Recorder>("Recorder")
      .setting("label", &Recorder::label)
      .setting("logUpdates", &Recorder::logUpdates)
      .op("ping", &Recorder::ping);
}

/// An engine with every registered type plus Recorder, finding scenes in a
/// temp folder first and then in the normal scene folders.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    eng::EngineConfig config;
    config.sceneDirs = {scenes.path()};
    for (auto& d : eng::sceneDirs()) config.sceneDirs.push_back(d);
    engine = std::make_unique<eng::Engine>(config);
    app::registerAllTypes(engine->registry());
    testing_support::registerProbe(engine->registry());
    registerRecorder(engine->registry());
  }

  eng::Engine& e() { return *engine; }
  void scene(const std::string& name, const std::string& json) { scenes.write(name + ".json", json); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->step(1.0 / 60);
  }
  Recorder& rec(const std::string& objectName) {
    eng::GameObject* o = engine->findAny(objectName);
    EXPECT_NE(o, nullptr) << objectName;
    return *o->get<Recorder>();
  }
  /// The lifecycle lines ("rec …", "probe …") logged since the last call.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    for (auto& line : engine->log().recent())
      if (line.rfind("rec ", 0) == 0 || line.rfind("probe ", 0) == 0) out.push_back(line);
    engine->log().clearRecent();
    return out;
  }

  TempDir scenes;
  std::unique_ptr<eng::Engine> engine;
};

using Lines = std::vector<std::string>;

}  // namespace testing_support
