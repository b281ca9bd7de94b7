#pragma once
// Timed routines as C++20 coroutines:
//
//   eng::Routine Blink::run() {
//     co_await eng::WaitSeconds{0.5f};   // game time: stands still at time scale 0
//     co_await eng::WaitRealtime{1.0f};  // real time: runs on regardless
//     co_await eng::NextFrame{};
//   }
//
// A routine does nothing until a behaviour starts it (Behaviour::startRoutine).
#include <coroutine>
#include <exception>
#include <utility>

namespace eng {

class Engine;

enum class WaitKind { None, Frame, GameTime, RealTime };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;  // game or real time at which the wait is over
    double seconds = 0;  // length of the wait just requested
    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
template <WaitKind K>
struct Wait {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = K;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits this many seconds of game time (scaled; holds while the time scale is 0).
struct WaitSeconds : detail::Wait<WaitKind::GameTime> {
  explicit WaitSeconds(double s) : Wait{s} {}
};
/// Waits this many seconds of real (unscaled) time.
struct WaitRealtime : detail::Wait<WaitKind::RealTime> {
  explicit WaitRealtime(double s) : Wait{s} {}
};
/// Waits until the next frame's routine pass.
struct NextFrame : detail::Wait<WaitKind::Frame> {
  NextFrame() : Wait{0} {}
};

}  // namespace eng
