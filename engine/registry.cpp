/*
 * Turns the JSON value of a setting into a typed field, and looks up behaviour types and
 * referenced objects by name. readSetting sends whole-number fields through wholeNumber and leaves
 * the rest to the JSON library, which calls the from_json overloads here for vectors, colours and
 * object references. A value of the wrong shape ends in an exception, which the scene loader
 * catches and reports with the object's name. An ObjectRef is read as a name alone and gets its id
 * later, once the scene's objects exist.
 */
#include "engine/registry.h"

#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/engine.h"

namespace eng {

namespace {
// A bare number comes back as one element whatever min says, so callers check the size again: for
// a Vec2, the value 5 passes here and is refused there.
std::vector<float> numbers(const nlohmann::json& j, size_t min, size_t max, const char* what) {
  if (j.is_number()) return {j.get<float>()};
  if (!j.is_array() || j.size() < min || j.size() > max)
    throw SettingError(std::string("expected ") + what + " as an array of " + std::to_string(min) + " to " +
                       std::to_string(max) + " numbers");
  std::vector<float> out;
  for (auto& v : j) {
    if (!v.is_number()) throw SettingError(std::string("expected numbers in ") + what);
    out.push_back(v.get<float>());
  }
  return out;
}
}  // namespace

void from_json(const nlohmann::json& j, Vec2& v) {
  auto n = numbers(j, 2, 2, "a 2D vector");
  if (n.size() != 2) throw SettingError("expected a 2D vector [x, y]");
  v = {n[0], n[1]};
}

void from_json(const nlohmann::json& j, Vec3& v) {
  auto n = numbers(j, 2, 3, "a 3D vector");
  if (n.size() < 2) throw SettingError("expected a 3D vector [x, y, z]");
  v = {n[0], n[1], n.size() > 2 ? n[2] : 0.0f};
}

void from_json(const nlohmann::json& j, Color& c) {
  if (j.is_string()) {
    // "#rrggbb" or "#rrggbbaa"
    std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') throw SettingError("expected a colour \"#rrggbb[aa]\"");
    // The index counts the '#' as 0. In "#ff8000", byte(3) reads "80", which is 128, and gives 128
    // / 255, about 0.502.
    auto byte = [&](size_t at) {
      try {
        return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f;
      } catch (...) {
        throw SettingError("bad hex digits in colour " + s);
      }
    };
    c = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return;
  }
  auto n = numbers(j, 3, 4, "a colour");
  if (n.size() < 3) throw SettingError("expected a colour [r, g, b, a]");
  c = {n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.0f};
}

void from_json(const nlohmann::json& j, ObjectRef& r) {
  if (j.is_null()) {
    r = {};
    return;
  }
  if (!j.is_string()) throw SettingError("expected an object name");
  r.name = j.get<std::string>();
  // Drops the id of an earlier target, so get() goes by the new name until the loader sets the id.
  r.id = 0;
}

template <class I>
I wholeNumber(const nlohmann::json& j, I lo, I hi) {
  auto range = [&] { return "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi); };
  // The JSON library holds a parsed non-negative integer as unsigned and a negative one as signed,
  // so each is read in its own 64-bit type. std::cmp_less compares by value across signedness: -1
  // for an unsigned field is below 0 and refused, where a plain comparison could turn it into a
  // huge number.
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (std::cmp_less(v, lo) || std::cmp_greater(v, hi)) throw SettingError(range());
    return static_cast<I>(v);
  }
  if (j.is_number_integer()) {
    auto v = j.get<int64_t>();
    if (std::cmp_less(v, lo) || std::cmp_greater(v, hi)) throw SettingError(range());
    return static_cast<I>(v);
  }
  // Even 2.0 lands here, because the library stores it as floating point.
  throw SettingError(range() + ", not " + (j.is_number() ? j.dump() : std::string(j.type_name())));
}

template int wholeNumber(const nlohmann::json&, int, int);
template unsigned wholeNumber(const nlohmann::json&, unsigned, unsigned);
template long wholeNumber(const nlohmann::json&, long, long);
template unsigned long wholeNumber(const nlohmann::json&, unsigned long, unsigned long);
template long long wholeNumber(const nlohmann::json&, long long, long long);

template <class M>
void readSetting(const nlohmann::json& j, M& field) {
  // Integers take only whole numbers in range; the library would cut 2.7 to 2.
  if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>) {
    field = wholeNumber<M>(j);
  } else {
    field = j.get<M>();
  }
}

// The field types settings have; a link error naming readSetting<T> means a
// setting of a new type: add it here.
template void readSetting(const nlohmann::json&, bool&);
template void readSetting(const nlohmann::json&, int&);
template void readSetting(const nlohmann::json&, unsigned&);
template void readSetting(const nlohmann::json&, long&);
template void readSetting(const nlohmann::json&, unsigned long&);
template void readSetting(const nlohmann::json&, long long&);
template void readSetting(const nlohmann::json&, float&);
template void readSetting(const nlohmann::json&, double&);
template void readSetting(const nlohmann::json&, std::string&);
template void readSetting(const nlohmann::json&, Vec2&);
template void readSetting(const nlohmann::json&, Vec3&);
template void readSetting(const nlohmann::json&, Color&);
template void readSetting(const nlohmann::json&, ObjectRef&);
template void readSetting(const nlohmann::json&, std::vector<int>&);
template void readSetting(const nlohmann::json&, std::vector<float>&);
template void readSetting(const nlohmann::json&, std::vector<std::string>&);
template void readSetting(const nlohmann::json&, std::vector<Vec2>&);
template void readSetting(const nlohmann::json&, std::vector<Vec3>&);
template void readSetting(const nlohmann::json&, std::vector<ObjectRef>&);

GameObject* ObjectRef::get(Engine& engine) const {
  // A set id decides alone: the name is not tried when resolve finds nothing. With id 0, as for a
  // target missing at load, each call searches by name.
  if (id) return engine.resolve(id);
  return name.empty() ? nullptr : engine.findAny(name);
}

const TypeInfo* Registry::find(std::string_view name) const {
  // The registry owns what the pointer leads to; adding the same name again destroys that
  // TypeInfo.
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (auto& [name, info] : types_) out.push_back(name);
  return out;
}

}  // namespace eng
