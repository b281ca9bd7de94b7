/*
 * Logs a line only when its key is new to the set.
 */
#include "sprite2d/notices.h"

#include "engine/engine.h"

namespace s2d {

void Notices::once(const std::string& key, const std::string& line) {
  if (said_.insert(key).second) engine_.log().line(line);
}

}  // namespace s2d
