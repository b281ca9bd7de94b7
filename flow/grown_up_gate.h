#pragma once
// The grown-up gate before anything leaves the game: a panel with a sum of
// two two-digit numbers to answer on big number keys (answers spread over
// 20-99, always two digits), a new sum each time it is asked. The right
// answer runs what was asked for; the close key, the back key or a scene
// change drops it. A wrong answer rests the keys for 3 s; three in a row rest
// them for a minute, each later rest twice the one before; and a tap while
// they rest starts the rest again: a child tapping at random gets a try or
// two in an hour, a parent who reads the sum passes at once. A scene may hold one with `on` false to
// let links through unasked.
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
  void update() override;
  void onDestroy() override;
  void ask(std::function<void()> passed) override;

  static constexpr int kTriesBeforeRest = 3;
  static constexpr double kPauseSeconds = 3;  ///< after a wrong answer before the third
  static constexpr double kFirstRestSeconds = 60;
  static constexpr double kLongestRestSeconds = 30 * 60;

  bool isOpen() const { return panel_ != nullptr; }
  int answer() const { return a_ + b_; }
  /// The keys rest after wrong answers; real seconds left, 0 when they take digits.
  double restLeft() const;
  /// A number key: two digits are gathered, then checked.
  void key(int digit);
  void dismiss();

 private:
  void newSum();
  void build();
  void close();
  void showEntry();
  void showQuestion();
  void wrongAnswer();
  eng::GameObject* panel_ = nullptr;
  std::function<void()> passed_;
  int a_ = 0, b_ = 0;
  std::string entry_;
  bool resting_ = false;
};

void registerGrownUpGate(eng::Registry& registry);

}  // namespace flow
