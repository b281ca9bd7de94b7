#pragma once
// Finding collaborators by exact name at each use. A name the scene lacks is
// reported once per behaviour, and the caller skips the step that needed it.
#include <set>
#include <string>
#include <string_view>

#include "engine/behaviour.h"
#include "engine/engine.h"

namespace game {

class Lookup {
 public:
  explicit Lookup(const eng::Behaviour& owner) : owner_(owner) {}

  /// The active object of that name, or nullptr after one log line.
  eng::GameObject* operator()(std::string_view name) {
    eng::GameObject* o = owner_.engine().find(name);
    if (!o) missing(name);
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
  const eng::Behaviour& owner_;
  std::set<std::string> reported_;
};

}  // namespace game
