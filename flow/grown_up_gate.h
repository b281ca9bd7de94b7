#pragma once
// The grown-up gate before anything leaves the game: a panel with a sum to
// answer on big number keys, a new sum each time it is asked. The right
// answer runs what was asked for; the close key or a scene change drops it.
// A scene may hold one with `on` false to let links through unasked.
#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "engine/registry.h"
#include "engine/services.h"

namespace flow {

class GrownUpGate : public eng::Behaviour, public eng::GrownUpGate {
 public:
  bool on = true;

  void awake() override;
  void onDestroy() override;
  void ask(std::function<void()> passed) override;

  bool isOpen() const { return panel_ != nullptr; }
  int answer() const { return a_ + b_; }
  /// A number key: digits are gathered until the answer's length, then checked.
  void key(int digit);
  void dismiss();

 private:
  void newSum();
  void build();
  void close();
  void showEntry();
  eng::GameObject* panel_ = nullptr;
  std::function<void()> passed_;
  int a_ = 0, b_ = 0;
  std::string entry_;
};

void registerGrownUpGate(eng::Registry& registry);

}  // namespace flow
