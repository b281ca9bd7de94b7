// Every named object of every shipped scene, removed in turn (with its
// children and the controls bound to them): the scene still loads, a
// behaviour that needs the object says so in the log, nothing crashes and
// the game goes on under a child's random taps and drags.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <set>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "tests/engine/temp_dir.h"
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Read at test time: other scenes come and go as the game grows.
std::vector<std::string> shippedScenes() {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(eng::assetDir() / "scenes"))
    if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

/// Every object of the file as a JSON pointer, depth first.
void objectPaths(const json& list, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
  for (size_t i = 0; i < list.size(); ++i) {
    json::json_pointer here = at / i;
    out.push_back(here);
    if (list[i].contains("children")) objectPaths(list[i]["children"], here / "children", out);
  }
}

void namesIn(const json& object, std::set<std::string>& out) {
  out.insert(object.value("name", ""));
  if (object.contains("children"))
    for (auto& c : object["children"]) namesIn(c, out);
}

/// The scene without the object at `path`; its name goes in *name.
json without(json doc, const json::json_pointer& path, std::string* name) {
  std::set<std::string> gone;
  namesIn(doc[path], gone);
  *name = doc[path].value("name", "");
  doc[path.parent_pointer()].erase(std::stoul(path.back()));
  if (doc.contains("bindings")) {
    json kept = json::array();
    for (auto& b : doc["bindings"])
      if (!gone.count(b.value("control", "")) && !gone.count(b.value("target", ""))) kept.push_back(b);
    doc["bindings"] = kept;
  }
  return doc;
}

class MissingObject : public ::testing::TestWithParam<std::string> {};

TEST_P(MissingObject, EachInTurnIsLoggedAndTheGameGoesOn) {
  const std::string& scene = GetParam();
  fs::path file = eng::assetDir() / "scenes" / (scene + ".json");
  json doc = json::parse(testing_support::readFile(file));
  std::vector<json::json_pointer> paths;
  objectPaths(doc["objects"], json::json_pointer("/objects"), paths);
  ASSERT_FALSE(paths.empty());
  std::mt19937 rng(16);
  int said = 0;
  for (const auto& path : paths) {
    std::string name;
    json changed = without(doc, path, &name);
    SCOPED_TRACE(scene + " without '" + name + "' (" + path.to_string() + ")");
    testing_support::TempDir data;
    eng::EngineConfig config;
    config.seed = rng();
    config.dataDir = data.path();
    config.sceneDirs = eng::sceneDirs();
    eng::Engine engine(config);
    app::registerAllTypes(engine.registry());
    int count = 0;
    const char* const* scenes = app::buildScenes(&count);
    engine.setBuildList(std::vector<std::string>(scenes, scenes + count));
    ASSERT_NO_THROW(engine.loadSceneFromJson(scene, changed, file.string()));
    // Five seconds of a child poking at the screen: taps, drags, the back key,
    // and every on-screen control in turn, as if pressed.
    std::uniform_real_distribution<float> x(0, 960), y(0, 640);
    const json controls = changed.value("bindings", json::array());
    for (int f = 0; f < 300 && !engine.quitRequested(); ++f) {
      eng::Input& in = engine.input();
      if (f % 20 == 10 && !controls.empty()) {
        const json& b = controls[static_cast<size_t>(f / 20) % controls.size()];
        if (eng::GameObject* target = engine.find(b.value("target", ""))) engine.sendMessage(*target, b.value("call", ""));
      }
      switch (f % 12) {
        case 0: in.press({x(rng), y(rng)}); break;
        case 4:
        case 6: in.move({x(rng), y(rng)}); break;
        case 8: in.release(in.pointer); break;
        case 11: in.back = f % 48 == 11; break;
      }
      engine.step(1.0 / 60);
    }
    bool mentioned = false;
    for (auto& line : engine.log().recent()) {
      if (line.find("'" + name + "'") == std::string::npos) continue;
      mentioned = true;
      // Said when a step needs it, not every frame.
      EXPECT_LE(engine.log().count(line), 5u) << "said over and over: " << line;
    }
    said += mentioned;
  }
  std::cout << scene << ": " << paths.size() << " objects removed in turn, " << said << " of them missed in the log\n";
  // The behaviours do look their collaborators up: some removals must be noticed.
  if (scene.starts_with("Level_")) {
    EXPECT_GT(said, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedScenes, MissingObject, ::testing::ValuesIn(shippedScenes()),
                         [](const auto& info) { return info.param; });

}  // namespace
