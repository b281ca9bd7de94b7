/*
 * Gives each test its own engine over an emptied temporary folder, and helpers to load a scene,
 * step time and look up objects. Nothing advances by itself: time passes only through frames(), in
 * fixed steps of 1/60 s, so 60 frames are one second. Loading runs one such frame before the test
 * goes on.
 */
#pragma once
// A real level scene, headless, with a fresh preference folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_controller.h"
#include "gameplay/task_tracker.h"

namespace gametest {

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("dolphin-level-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    makeEngine();
  }
  void TearDown() override {
    // The engine goes first, so that it is not still using the folder when that is deleted.
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Destroys the old engine before building another on the same folder, which is not emptied here.
  // References taken from e() before the call are no longer valid.
  void makeEngine(uint64_t seed = 7) {
    engine_.reset();
    eng::EngineConfig c;
    c.seed = seed;
    c.dataDir = dir_;
    c.sceneDirs = eng::sceneDirs();
    engine_ = std::make_unique<eng::Engine>(c);
    app::registerAllTypes(engine_->registry());
    int count = 0;
    const char* const* scenes = app::buildScenes(&count);
    engine_->setBuildList(std::vector<std::string>(scenes, scenes + count));
  }
  eng::Engine& e() { return *engine_; }
  void load(const std::string& scene) {
    e().loadSceneNow(scene);
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e().step(1.0 / 60.0);
  }
  eng::GameObject& obj(const std::string& name) {
    eng::GameObject* o = e().findAny(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  game::LevelController& controller() {
    // Relies on the LevelController being the first behaviour on "Main".
    return *dynamic_cast<game::LevelController*>(obj("Main").behaviours().front().get());
  }
  game::GameManager& gm() { return game::GameManager::Instance(e()); }

  std::filesystem::path dir_;
  std::unique_ptr<eng::Engine> engine_;
};

}  // namespace gametest
