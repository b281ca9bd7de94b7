#pragma once
// Work done on a thread of its own while the caller goes on, for the start's
// reads (the first scene, the art's catalogue). Two costs of this host's
// scheduler are kept out of the caller's way: a new thread is queued on its
// parent's core and waits there until the parent sleeps or the balancer
// moves it (1.7 ms at the median while the main thread kept busy, 0.13 ms
// when it may not share that core), and a thread asleep on a result or a
// join is woken 0.1 to 0.5 ms after the result is there.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace eng {

/// Starts `body` on a new thread kept off the caller's core until it runs
/// (then it may use every core the process may). Throws std::system_error
/// as std::thread does when no thread can be made.
std::thread startWorker(std::function<void()> body);

namespace worker_detail {
/// Polls `done` for up to a millisecond where another core may run the
/// worker; true once it is set.
bool pollBriefly(const std::atomic<bool>& done);
}  // namespace worker_detail

/// The result of `work`, computed on a worker (startWorker) and taken once.
template <class T>
class WorkerResult {
 public:
  WorkerResult() = default;
  /// Throws std::system_error when no thread can be made.
  explicit WorkerResult(std::function<T()> work) : state_(std::make_unique<State>()) {
    thread_ = startWorker([s = state_.get(), work = std::move(work)] {
      try {
        s->value = work();
      } catch (...) {
        s->error = std::current_exception();  // for take() to throw, as std::async's get() does
      }
      s->done.store(true, std::memory_order_release);
    });
  }
  WorkerResult(WorkerResult&&) noexcept = default;
  WorkerResult& operator=(WorkerResult&& other) noexcept {
    finish();
    state_ = std::move(other.state_);
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~WorkerResult() { finish(); }

  /// Whether there is a result to take.
  bool valid() const { return state_ != nullptr; }

  /// The result, waited for (polled for a moment before sleeping on it);
  /// throws what the work threw.
  T take() {
    // Done, the worker touches nothing of ours again: it ends on its own.
    // (In a page a thread runs in place when it is joined.)
    if (worker_detail::pollBriefly(state_->done)) thread_.detach();
    else thread_.join();
    std::unique_ptr<State> s = std::move(state_);
    if (s->error) std::rethrow_exception(s->error);
    return std::move(s->value);
  }

 private:
  struct State {
    T value{};
    std::exception_ptr error;
    std::atomic<bool> done{false};
  };
  void finish() {
    if (thread_.joinable()) thread_.join();
  }
  std::unique_ptr<State> state_;
  std::thread thread_;
};

}  // namespace eng
