#include "engine/worker_thread.h"

#include <chrono>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <sched.h>
#define DOLPHIN_MOVE_WORKERS 1
#endif

namespace eng {

std::thread startWorker(std::function<void()> body) {
#ifdef DOLPHIN_MOVE_WORKERS
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return std::thread(std::move(body));
  const int here = sched_getcpu();
  std::thread worker([cores, body = std::move(body)] {
    // Running now: every core again. Had it started before the caller moved
    // it, it stays off that one core, which costs nothing that matters.
    sched_setaffinity(0, sizeof cores, &cores);
    body();
  });
  cpu_set_t elsewhere = cores;
  if (here >= 0) CPU_CLR(here, &elsewhere);
  if (CPU_COUNT(&elsewhere) > 0) pthread_setaffinity_np(worker.native_handle(), sizeof elsewhere, &elsewhere);
  return worker;
#else
  // In a page a thread runs in place when it is joined: nothing to move.
  return std::thread(std::move(body));
#endif
}

namespace worker_detail {

bool pollBriefly(const std::atomic<bool>& done) {
#ifdef DOLPHIN_MOVE_WORKERS
  // Never on one core: the worker could not run while this spins.
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) < 2) return done.load(std::memory_order_acquire);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
  while (!done.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() >= until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();  // a core's sibling thread may be the worker
#endif
  }
  return true;
#else
  // In a page the worker runs only when joined: waiting here would never end.
  return done.load(std::memory_order_acquire);
#endif
}

}  // namespace worker_detail

}  // namespace eng
