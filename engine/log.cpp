/*
 * Keeps the newest kKeep lines and passes each new one to the sink, if set. Lines logged before
 * the first sink are counted and replayed to it once.
 */
#include "engine/log.h"

#include <algorithm>

namespace eng {

void Log::setSink(Sink sink) {
  sink_ = std::move(sink);
  if (!sink_ || hadSink_) return;
  hadSink_ = true;
  // After 5000 early lines only 4096 are kept, so the replay starts at index 0.
  for (size_t i = recent_.size() - std::min(unsent_, recent_.size()); i < recent_.size(); ++i) sink_(recent_[i]);
  unsent_ = 0;
}

void Log::line(std::string_view text) {
  if (sink_) sink_(text);
  else if (!hadSink_) ++unsent_;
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
