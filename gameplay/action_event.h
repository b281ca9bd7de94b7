#pragma once
// A list of callbacks without arguments, raised in the order of subscription.
// A subscriber names itself with a key so it can unsubscribe again; removing
// takes the last added occurrence of that key.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace game {

class ActionEvent {
 public:
  void subscribe(std::string key, std::function<void()> callback) { list_.emplace_back(std::move(key), std::move(callback)); }
  void unsubscribe(const std::string& key) {
    for (auto it = list_.rbegin(); it != list_.rend(); ++it)
      if (it->first == key) {
        list_.erase(std::next(it).base());
        return;
      }
  }
  void raise() const {
    auto copy = list_;  // a callback may change the list
    for (auto& [key, fn] : copy) fn();
  }
  size_t size() const { return list_.size(); }

 private:
  std::vector<std::pair<std::string, std::function<void()>>> list_;
};

}  // namespace game
