#pragma once
// The game's log: one plain line per event. Lines go to the sink (standard
// output in the runner) and the last ones are kept for tests.
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace eng {

class Log {
 public:
  using Sink = std::function<void(std::string_view)>;
  /// Where lines go from now on. The first sink also gets the lines logged
  /// before it was set (start-up messages come before anyone listens).
  void setSink(Sink sink);
  void line(std::string_view text);
  /// Errors go to the same stream, marked so they stand out.
  void error(std::string_view text);
  const std::deque<std::string>& recent() const { return recent_; }
  bool contains(std::string_view text) const;
  size_t count(std::string_view text) const;
  void clearRecent() { recent_.clear(); }

 private:
  Sink sink_;
  bool hadSink_ = false;
  size_t unsent_ = 0;  // the newest lines of recent_ that no sink has seen yet
  std::deque<std::string> recent_;
  static constexpr size_t kKeep = 4096;
};

}  // namespace eng
