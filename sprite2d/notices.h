#pragma once
// Log lines about missing content that would otherwise repeat every frame
// (a sprite whose frame does not exist, an atlas that failed to load): each
// distinct line is written once per engine.
#include <set>
#include <string>

#include "engine/system.h"

namespace eng {
class Engine;
}

namespace s2d {

class Notices : public eng::System {
 public:
  static constexpr int kOrder = eng::system_order::kNotices;
  explicit Notices(eng::Engine& engine) : engine_(engine) {}
  /// Writes `line` to the engine's log unless it was written before.
  void once(const std::string& line) { once(line, line); }
  /// Writes `line` unless something was already said about `key` (a
  /// collection, or one of its frames, named by two places).
  void once(const std::string& key, const std::string& line);

 private:
  eng::Engine& engine_;
  std::set<std::string> said_;
};

}  // namespace s2d
