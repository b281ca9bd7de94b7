#pragma once
// The registry of behaviour types: a name, a factory, the settings a scene
// file may give and the operations that can be invoked by name. One registry
// serves scene loading, bound controls, delayed invocation and tween callbacks.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {

class Engine;
class GameObject;

/// A setting that names another scene object. It is resolved when the scene
/// has loaded (inactive objects included) and then followed by id, so a
/// destroyed object reads as nullptr.
struct ObjectRef {
  std::string name;
  uint32_t id = 0;
  GameObject* get(Engine& engine) const;
  bool empty() const { return name.empty(); }
};

/// Thrown by a setting's parser for a value of the wrong shape.
struct SettingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A whole number of type I from a setting's value, within [lo, hi]: a
/// fraction, a value out of range or anything but a number is a SettingError
/// (converting it anyway would cut 2.7 to 2 and make 1e19 undefined).
/// Defined in registry.cpp for int, unsigned, long, unsigned long and long long.
template <class I>
I wholeNumber(const nlohmann::json& j, I lo = std::numeric_limits<I>::min(), I hi = std::numeric_limits<I>::max());

void from_json(const nlohmann::json& j, Vec2& v);
void from_json(const nlohmann::json& j, Vec3& v);
void from_json(const nlohmann::json& j, Color& c);
void from_json(const nlohmann::json& j, ObjectRef& r);

/// Converts a setting's JSON value into its field (throws for a wrong shape).
/// Defined in registry.cpp for the field types settings use, so a behaviour
/// file need not compile the JSON library: a new field type adds one line there.
template <class M>
void readSetting(const nlohmann::json& j, M& field);

struct TypeInfo {
  std::string name;
  /// Whether the type has its own frame hooks: the engine's passes visit only
  /// the behaviours that do (most do nothing in most passes).
  bool hasUpdate = true;
  bool hasFixedUpdate = true;
  std::function<std::unique_ptr<Behaviour>()> make;
  std::map<std::string, std::function<void(Behaviour&, const nlohmann::json&)>, std::less<>> settings;
  std::map<std::string, std::function<void(Behaviour&)>, std::less<>> ops;
  /// Object references among the settings, so the loader can resolve them.
  std::vector<std::function<ObjectRef*(Behaviour&)>> refs;
};

namespace registry_detail {
// True unless T inherits the hook from Behaviour as it is; a hook T hides
// from the registry counts as its own.
template <class T>
constexpr bool ownsUpdate() {
  if constexpr (requires { &T::update; }) return !std::is_same_v<decltype(&T::update), void (Behaviour::*)()>;
  else return true;
}
template <class T>
constexpr bool ownsFixedUpdate() {
  if constexpr (requires { &T::fixedUpdate; })
    return !std::is_same_v<decltype(&T::fixedUpdate), void (Behaviour::*)()>;
  else return true;
}
}  // namespace registry_detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// A field a scene file may set, converted from JSON.
  template <class M>
  TypeBuilder& setting(const std::string& name, M T::*field) {
    info_.settings[name] = [field](Behaviour& b, const nlohmann::json& j) {
      readSetting(j, static_cast<T&>(b).*field);
    };
    if constexpr (std::is_same_v<M, ObjectRef>)
      info_.refs.push_back([field](Behaviour& b) { return &(static_cast<T&>(b).*field); });
    return *this;
  }
  /// A field of a part the object owns, reached through `at` (T& -> the field).
  template <class At>
    requires std::is_invocable_v<At, T&> && std::is_lvalue_reference_v<std::invoke_result_t<At, T&>>
  TypeBuilder& setting(const std::string& name, At at) {
    using M = std::remove_reference_t<std::invoke_result_t<At, T&>>;
    info_.settings[name] = [at](Behaviour& b, const nlohmann::json& j) { readSetting(j, at(static_cast<T&>(b))); };
    if constexpr (std::is_same_v<M, ObjectRef>)
      info_.refs.push_back([at](Behaviour& b) { return &at(static_cast<T&>(b)); });
    return *this;
  }
  /// A setting with its own parser.
  TypeBuilder& setting(const std::string& name, std::function<void(T&, const nlohmann::json&)> parse) {
    info_.settings[name] = [parse](Behaviour& b, const nlohmann::json& j) { parse(static_cast<T&>(b), j); };
    return *this;
  }
  /// An operation without arguments, invokable by name.
  TypeBuilder& op(const std::string& name, void (T::*fn)()) {
    info_.ops[name] = [fn](Behaviour& b) { (static_cast<T&>(b).*fn)(); };
    return *this;
  }
  TypeBuilder& op(const std::string& name, std::function<void(T&)> fn) {
    info_.ops[name] = [fn](Behaviour& b) { fn(static_cast<T&>(b)); };
    return *this;
  }

 private:
  TypeInfo& info_;
};

class Registry {
 public:
  /// Registers type T under `name`, made by `make` (default: T's default constructor).
  template <class T>
  TypeBuilder<T> add(const std::string& name, std::function<std::unique_ptr<T>()> make = {}) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->hasUpdate = registry_detail::ownsUpdate<T>();
    info->hasFixedUpdate = registry_detail::ownsFixedUpdate<T>();
    if (make) {
      // Made as T exactly, so the hooks found above are the made object's.
      info->make = [make = std::move(make)] { return std::unique_ptr<Behaviour>(make()); };
    } else if constexpr (std::is_default_constructible_v<T>) {
      info->make = [] { return std::unique_ptr<Behaviour>(std::make_unique<T>()); };
    }
    TypeInfo& ref = *info;
    types_[name] = std::move(info);
    return TypeBuilder<T>(ref);
  }
  const TypeInfo* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
};

}  // namespace eng
