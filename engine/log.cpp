#include "engine/log.h"

#include <algorithm>

namespace eng {

void Log::line(std::string_view text) {
  if (sink_) sink_(text);
  recent_.emplace_back(text);
  if (recent_.size() > kKeep) recent_.pop_front();
}

void Log::error(std::string_view text) { line("Error: " + std::string(text)); }

bool Log::contains(std::string_view text) const {
  return std::any_of(recent_.begin(), recent_.end(), [&](const std::string& l) { return l == text; });
}

size_t Log::count(std::string_view text) const {
  return static_cast<size_t>(std::count(recent_.begin(), recent_.end(), text));
}

}  // namespace eng
