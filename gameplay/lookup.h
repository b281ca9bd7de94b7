#pragma once
// Finding collaborators by exact name at each use. A name the scene lacks is
// reported once per behaviour, and the caller skips the step that needed it.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.h"
#include "engine/engine.h"

namespace game {

class Lookup {
 public:
  explicit Lookup(const eng::Behaviour& owner) : owner_(owner) {}

  /// The active object of that name, or nullptr after one log line.
  eng::GameObject* operator()(std::string_view name) {
    // Asked every frame for the same few names: the answer is kept until the
    // engine says it may have changed.
    eng::Engine& engine = owner_.engine();
    Found* slot = nullptr;
    for (Found& f : found_)
      if (f.name == name) {
        slot = &f;  // names are kept once each
        break;
      }
    if (slot && slot->epoch == engine.findEpoch()) return slot->object;
    eng::GameObject* o = engine.find(name);
    if (!o) missing(name);
    if (!slot) slot = &found_.emplace_back(Found{std::string(name)});
    slot->object = o;
    slot->epoch = engine.findEpoch();  // after missing(), which may have logged but changes no object
    return o;
  }
  /// Component T on the named object, or nullptr after one log line.
  template <class T>
  T* get(std::string_view name, const char* what) {
    eng::GameObject* o = (*this)(name);
    if (!o) return nullptr;
    T* t = o->get<T>();
    if (!t) missing(std::string(name) + "'s " + what);
    return t;
  }
  void missing(std::string_view what) {
    std::string key(what);
    if (reported_.insert(key).second)
      owner_.engine().log().line(owner_.typeName() + " on '" + owner_.object().name() + "': no " + key + " in the scene");
  }

 private:
  struct Found {
    std::string name;
    eng::GameObject* object = nullptr;
    uint64_t epoch = 0;
  };
  const eng::Behaviour& owner_;
  std::set<std::string> reported_;
  std::vector<Found> found_;
};

}  // namespace game
