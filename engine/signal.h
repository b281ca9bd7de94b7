#pragma once
// A list of handlers raised in the order they were attached. Each handler is
// attached under an owner (any pointer that names it), so a manager can take
// back all of its handlers at once, or the one it added last.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace eng {

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  void attach(const void* owner, Handler handler) { handlers_.push_back({owner, std::move(handler)}); }
  /// Removes every handler `owner` attached.
  void detach(const void* owner) {
    std::erase_if(handlers_, [owner](const Entry& e) { return e.owner == owner; });
  }
  /// Removes the handler `owner` attached last; nothing when it has none.
  void detachLast(const void* owner) {
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
      if (it->owner == owner) {
        handlers_.erase(std::next(it).base());
        return;
      }
  }
  size_t size() const { return handlers_.size(); }
  /// Runs the handlers attached now, in order; a handler may attach or detach meanwhile.
  void raise(Args... args) const {
    auto now = handlers_;
    for (auto& e : now) e.handler(args...);
  }

 private:
  struct Entry {
    const void* owner;
    Handler handler;
  };
  std::vector<Entry> handlers_;
};

}  // namespace eng
