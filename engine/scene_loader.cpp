// Scene files: JSON describing objects (name, tag, active, transform,
// behaviours with settings, nested children) and the bindings of on-screen
// controls to operations. A file is checked whole before the running scene
// is touched, so a bad file never leaves half a scene behind.
#include <set>
#include <unordered_map>

#include "engine/control.h"
#include "engine/engine.h"
#include <nlohmann/json.hpp>

namespace eng {

using nlohmann::json;

namespace {

// Far deeper than any scene needs; the loader recurses once per level.
constexpr int kMaxDepth = 100;

// The behaviour is already built and has its settings, but belongs to no object yet; if parsing
// fails it is destroyed along with the parser's list. type points into the registry, which must
// keep that entry until the behaviour is attached.
struct PendingBehaviour {
  const TypeInfo* type;
  std::unique_ptr<Behaviour> behaviour;
  bool enabled = true;
};

struct PendingObject {
  std::string name;
  std::string tag;
  bool active = true;
  bool keep = false;
  Vec3 position, rotation, scale{1, 1, 1};
  // Index into Parser::objects, -1 for a top-level object. An index stays good when the vector
  // grows, which a pointer might not.
  int parent = -1;
  std::vector<PendingBehaviour> behaviours;
};

// Turns the JSON into a flat list of pending objects and throws SceneError at the first mistake it
// finds. All parseObject calls must come before the first parseBinding, because indexOf fills its
// name table once and would miss objects added later.
class Parser {
 public:
  Parser(Registry& registry, std::string file) : registry_(registry), file_(std::move(file)) {}

  std::vector<PendingObject> objects;

  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw SceneError(file_ + ": " + where + ": " + what);
  }

  // path labels errors until the object's own name is known; for a child it is the parent's label.
  // Top-level objects have depth 0, so depth 99 is the deepest allowed.
  void parseObject(const json& j, int parent, const std::string& path, int depth = 0) {
    if (!j.is_object()) fail(path, "an object must be a JSON object");
    if (depth >= kMaxDepth) fail(path, "children nested deeper than " + std::to_string(kMaxDepth) + " levels");
    PendingObject o;
    o.parent = parent;
    if (!j.contains("name") || !j["name"].is_string()) fail(path, "key 'name' must be text");
    o.name = j["name"].get<std::string>();
    std::string where = "object '" + o.name + "'";
    static const std::set<std::string> known{"name", "tag", "active", "keep", "position", "rotation", "scale", "components", "children"};
    // A misspelt key such as 'postion' stops the load instead of being silently ignored.
    for (auto& [key, value] : j.items())
      if (!known.count(key)) fail(where, "unknown key '" + key + "'");
    try {
      if (j.contains("tag")) o.tag = j["tag"].get<std::string>();
      if (j.contains("active")) o.active = j["active"].get<bool>();
      if (j.contains("keep")) o.keep = j["keep"].get<bool>();
      if (j.contains("position")) o.position = j["position"].get<Vec3>();
      if (j.contains("rotation")) {
        // A single number sets z only: 90 becomes (0, 0, 90).
        if (j["rotation"].is_number()) o.rotation = {0, 0, j["rotation"].get<float>()};
        else o.rotation = j["rotation"].get<Vec3>();
      }
      if (j.contains("scale")) {
        // A single number scales x and y and leaves z at 1: 2 becomes (2, 2, 1).
        if (j["scale"].is_number()) { float s = j["scale"].get<float>(); o.scale = {s, s, 1}; }
        else o.scale = j["scale"].get<Vec3>();
      }
    } catch (const std::exception& e) {
      fail(where, std::string("bad transform or flag: ") + e.what());
    }
    if (j.contains("components")) {
      if (!j["components"].is_array()) fail(where, "key 'components' must be an array");
      for (auto& c : j["components"]) o.behaviours.push_back(parseBehaviour(c, where));
    }
    // The object is stored before its children are parsed, so a parent precedes its children in
    // the list; the loader relies on this when it creates them in order. o is moved from here and
    // must not be read below.
    int index = static_cast<int>(objects.size());
    objects.push_back(std::move(o));
    if (j.contains("children")) {
      if (!j["children"].is_array()) fail(where, "key 'children' must be an array");
      for (auto& c : j["children"]) parseObject(c, index, where, depth + 1);
    }
  }

  PendingBehaviour parseBehaviour(const json& c, const std::string& where) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      fail(where, "a component needs a 'type' naming a behaviour");
    std::string typeName = c["type"].get<std::string>();
    const TypeInfo* type = registry_.find(typeName);
    if (!type) fail(where, "unknown behaviour '" + typeName + "'");
    PendingBehaviour pb{type, type->make()};
    for (auto& [key, value] : c.items()) {
      // 'type' and 'enabled' are taken by the loader, so a setting registered under either name
      // can't be reached from a scene file.
      if (key == "type") continue;
      if (key == "enabled") {
        if (!value.is_boolean()) fail(where + ": " + typeName, "key 'enabled' must be true or false");
        pb.enabled = value.get<bool>();
        continue;
      }
      auto it = type->settings.find(key);
      if (it == type->settings.end()) fail(where + ": " + typeName, "unknown setting '" + key + "'");
      try {
        // Writes straight into the new behaviour; the catch adds the object, type and key to the
        // message of whatever the conversion threw.
        it->second(*pb.behaviour, value);
      } catch (const std::exception& e) {
        fail(where + ": " + typeName, "bad value for setting '" + key + "': " + e.what());
      }
    }
    return pb;
  }

  /// The first object of the file with this name, or -1.
  int indexOf(const std::string& name) {
    // emplace keeps the first entry for a name: with two objects called 'Door' at 2 and 5, the
    // answer is 2.
    if (byName_.empty())
      for (size_t i = 0; i < objects.size(); ++i) byName_.emplace(objects[i].name, static_cast<int>(i));
    auto it = byName_.find(name);
    return it == byName_.end() ? -1 : it->second;
  }

  // Turns a binding into one more behaviour on the control's object: a Control holding the event,
  // the target's name and the operation.
  void parseBinding(const json& b, const TypeInfo& controlType) {
    if (!b.is_object()) fail("bindings", "a binding must be a JSON object");
    auto text = [&](const char* key) {
      if (!b.contains(key) || !b[key].is_string()) fail("bindings", std::string("a binding needs text key '") + key + "'");
      return b[key].get<std::string>();
    };
    for (auto& [key, value] : b.items())
      if (key != "control" && key != "on" && key != "target" && key != "call") fail("bindings", "unknown key '" + key + "'");
    std::string control = text("control"), target = text("target"), call = text("call");
    std::string on = b.contains("on") ? text("on") : "press";
    std::string where = "binding on object '" + control + "'";
    if (on != "press" && on != "release" && on != "click") fail(where, "key 'on' must be press, release or click");
    int ci = indexOf(control);
    if (ci < 0) fail(where, "no object named '" + control + "' for key 'control'");
    int ti = indexOf(target);
    if (ti < 0) fail(where, "no object named '" + target + "' for key 'target'");
    bool answers = false;
    // One behaviour with this operation is enough, but it must sit on the first object of that
    // name.
    for (auto& pb : objects[static_cast<size_t>(ti)].behaviours) answers = answers || pb.type->ops.count(call) > 0;
    if (!answers) fail(where, "unknown operation '" + call + "' on object '" + target + "' (key 'call')");
    auto c = std::make_unique<Control>();
    c->on = on;
    c->target.name = target;
    c->call = call;
    objects[static_cast<size_t>(ci)].behaviours.push_back({&controlType, std::move(c)});
  }

 private:
  Registry& registry_;
  std::string file_;
  std::unordered_map<std::string, int> byName_;
};

}  // namespace

// The order matters: parse everything, unload the old scene, create the objects, attach their
// behaviours, resolve references, awaken, then tell the systems. The parser's errors are all
// thrown before unloadScene, while the old scene is still running.
void Engine::loadSceneFromJson(std::string_view sceneName, const json& doc, const std::string& file) {
  Parser parser(registry_, file);
  if (!doc.is_object()) parser.fail("scene", "a scene file must be a JSON object");
  for (auto& [key, value] : doc.items())
    if (key != "objects" && key != "bindings" && key != "name") parser.fail("scene", "unknown key '" + key + "'");
  if (!doc.contains("objects") || !doc["objects"].is_array()) parser.fail("scene", "key 'objects' must be an array");
  for (auto& o : doc["objects"]) parser.parseObject(o, -1, "scene");
  if (doc.contains("bindings")) {
    if (!doc["bindings"].is_array()) parser.fail("scene", "key 'bindings' must be an array");
    const TypeInfo* controlType = registry_.find("Control");
    if (!controlType) {
      registerControl(registry_);
      controlType = registry_.find("Control");
    }
    for (auto& b : doc["bindings"]) parser.parseBinding(b, *controlType);
  }

  // The file is good: replace the running scene.
  unloadScene();
  sceneName_ = std::string(sceneName);
  // made[i] is the object built from parser.objects[i], so parent indices and indexOf results work
  // on both lists.
  std::vector<GameObject*> made;
  byName_.reserve(byName_.size() + parser.objects.size());  // one table growth, not several
  for (auto& p : parser.objects) {
    GameObject& o = createObject(p.name, p.parent >= 0 ? made[static_cast<size_t>(p.parent)] : nullptr);
    o.tag_ = p.tag;
    o.active_ = p.active;
    o.localPos_ = p.position;
    o.localEuler_ = p.rotation;
    o.localScale_ = p.scale;
    made.push_back(&o);
  }
  ++findEpoch_;  // the activity set above
  for (size_t i = 0; i < made.size(); ++i) {
    if (parser.objects[i].keep) dontDestroyOnLoad(*made[i]);
    for (auto& pb : parser.objects[i].behaviours) {
      pb.behaviour->enabled_ = pb.enabled;
      attach(*made[i], std::move(pb.behaviour), *pb.type, false);
    }
  }
  // References name objects of this file first (inactive ones too), then kept ones.
  for (GameObject* o : made)
    for (auto& b : o->behaviours_)
      for (auto& getRef : b->type_->refs) {
        ObjectRef* ref = getRef(*b);
        if (ref->name.empty()) continue;
        int idx = parser.indexOf(ref->name);
        GameObject* target = idx >= 0 ? made[static_cast<size_t>(idx)] : findAny(ref->name);
        // With 0 for a missing target, ObjectRef::get goes on searching by name. The miss is only
        // logged, since the old scene is already gone.
        ref->id = target ? target->id_ : 0;
        if (!target) log_.line("Scene " + sceneName_ + ": object '" + o->name_ + "' names missing object '" + ref->name + "'");
      }
  // Awakening waits until the behaviours are attached and the references resolved, so code it runs
  // can use other objects of the scene. The conditions are read afresh for each object, in case
  // awakening one has destroyed, switched off or awoken another.
  for (GameObject* o : made)
    if (!o->pendingDestroy_ && o->activeInHierarchy() && !o->awoken_) awaken(*o);
  // Stays after the loop above, which still reads the pointers in made.
  flushDestroyed();
  eachSystem([](System& s) { s.sceneLoaded(); });
}

}  // namespace eng
