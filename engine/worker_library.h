#pragma once
// A shared library opened through SDL's loader on a worker thread instead of being
// linked: libraries the first frame does not need (HTTP, image decoding) then
// cost nothing at start. While a load runs it holds the dynamic loader's lock,
// which any thread also takes to make a thread or look up a symbol: start a
// load where such a wait does not hurt (not under the first frame).
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>

namespace eng {

class WorkerLibrary {
 public:
  /// Runs on the worker once the library is open: resolves the symbols with `symbol()`.
  using Bind = std::function<void(WorkerLibrary&)>;
  /// The library's own start-up, run on the worker once every symbol is in;
  /// returns why it failed, or "".
  using StartUp = std::function<std::string()>;

  /// `file` is the name the platform's loader is given (the generated
  /// runtime_libraries.h holds the game's own).
  WorkerLibrary(std::string file, Bind bind, StartUp startUp = {});
  /// Waits for a load still running: the process must not end under it.
  ~WorkerLibrary();
  WorkerLibrary(const WorkerLibrary&) = delete;
  WorkerLibrary& operator=(const WorkerLibrary&) = delete;

  /// Starts the load on a worker (on the calling thread when no thread can be
  /// made). Later calls do nothing.
  void start();
  /// True once a started load is over; never waits.
  bool finished();
  /// Waits for a load under way; starts none.
  void settle();
  /// Starts the load if need be and waits for what is left of it. True when
  /// the library and every symbol `bind` asked for were found and the
  /// start-up succeeded.
  bool ready();
  /// Why the load failed (the loader's message naming the file, or
  /// "FILE has no symbol foo_init"); empty while it has not.
  std::string problem();
  /// True exactly once, for the first caller that finds the load failed, so
  /// the failure is told in one log line however many requests meet it.
  bool firstToReport();

  /// For `bind`: the address of `name` in the library, cast to `fn`'s type.
  /// A missing symbol fails the whole load (checked after `bind` returns).
  template <class F>
  void symbol(const char* name, F*& fn) {
    fn = reinterpret_cast<F*>(find(name));
  }

 private:
  std::shared_future<void> startedLoad();
  std::shared_future<void> load();  // the load started so far, if any
  void open();
  void* find(const char* name);

  std::string file_;
  Bind bind_;
  StartUp startUp_;
  void* handle_ = nullptr;
  std::string problem_;  // written by the worker before done_ is made ready
  std::mutex mutex_;
  std::shared_future<void> done_;  // guarded by mutex_
  std::atomic<bool> reported_{false};
};

}  // namespace eng
