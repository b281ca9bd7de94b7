#pragma once
// An SDK event: handlers attach under an owner and detach by it, the way the
// game attaches a manager's handlers to an ad and detaches them all at once.
#include <functional>
#include <utility>
#include <vector>

namespace adsdk {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  void attach(const void* owner, Handler handler) { handlers_.push_back({owner, std::move(handler)}); }
  /// Removes every handler that `owner` attached.
  void detach(const void* owner) {
    std::erase_if(handlers_, [owner](const Entry& e) { return e.owner == owner; });
  }
  size_t size() const { return handlers_.size(); }
  /// Runs the handlers attached now, in the order they were attached; a
  /// handler may attach or detach meanwhile.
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

}  // namespace adsdk
