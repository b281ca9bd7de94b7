#pragma once
// The wall clock in UTC, for what lasts longer than a run (an ad's age, the
// feed's next fetch). Tests set it by hand.
#include <chrono>
#include <functional>

namespace eng {

using UtcTime = std::chrono::system_clock::time_point;

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual UtcTime now() const = 0;
};

/// The system's clock.
class SystemClock final : public WallClock {
 public:
  UtcTime now() const override { return std::chrono::system_clock::now(); }
};

/// Starts at the real time and then moves only with a run's frames, so a
/// headless run's hours pass in its frames and replay the same.
class FrameClock final : public WallClock {
 public:
  /// `elapsed` gives the run's unscaled seconds so far.
  FrameClock(UtcTime start, std::function<double()> elapsed) : start_(start), elapsed_(std::move(elapsed)) {}
  UtcTime now() const override {
    return start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(elapsed_()));
  }

 private:
  UtcTime start_;
  std::function<double()> elapsed_;
};

/// Set and moved by hand.
class ManualClock final : public WallClock {
 public:
  explicit ManualClock(UtcTime start = UtcTime{}) : now_(start) {}
  UtcTime now() const override { return now_; }
  void set(UtcTime t) { now_ = t; }
  void advance(std::chrono::system_clock::duration d) { now_ += d; }

 private:
  UtcTime now_;
};

}  // namespace eng
