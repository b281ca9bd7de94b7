// The page runs without threads (no SharedArrayBuffer, no cross-origin
// isolation to ask of every host). The code starts workers for loading art,
// sounds and scenes, and takes the main thread when none can be made; but
// libc++'s std::async waits forever on a task whose thread failed to start.
// So a thread started here is run on the calling thread, to its end, in the
// order started: when it is joined or detached, or when the caller would wait
// on a condition (the one point where a worker's work is what it waits for).
// Run at its start instead, a worker that waits for the starter to hand it
// work (a texture made before its frame is decoded) would wait forever.
#include <emscripten.h>
#include <pthread.h>

#include <cstdint>
#include <deque>

namespace {
double inPlaceMs = 0;  // time the main thread spent in work meant for workers
int depth = 0;         // a worker run by one run in place counts once

struct Started {
  uintptr_t id;
  void* (*start)(void*);
  void* arg;
};
std::deque<Started> waiting;  // started, not yet run

// Runs the threads started up to `id` (all of them for 0), oldest first.
void runUpTo(uintptr_t id) {
  while (!waiting.empty() && (id == 0 || waiting.front().id <= id)) {
    const Started s = waiting.front();
    waiting.pop_front();
    const double t = depth++ == 0 ? emscripten_get_now() : 0;
    s.start(s.arg);
    if (--depth == 0) inPlaceMs += emscripten_get_now() - t;
  }
}

// With no thread to wake it, a wait returns once the started threads have run:
// as a spurious wake-up, the caller checks what it waits for again.
int waitOnce(pthread_mutex_t* mutex) {
  if (waiting.empty()) return 0;
  pthread_mutex_unlock(mutex);
  runUpTo(0);
  pthread_mutex_lock(mutex);
  return 0;
}
}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*start)(void*), void* arg) {
  // Ids of their own, never the main thread's, so joining one is no deadlock.
  static uintptr_t next = 0x10000;
  next += 16;
  *thread = reinterpret_cast<pthread_t>(next);
  waiting.push_back({next, start, arg});
  return 0;
}

/// Milliseconds of work meant for workers done in place so far (bench/web/measure.js).
EMSCRIPTEN_KEEPALIVE double dolphin_in_place_ms() { return inPlaceMs; }

int pthread_join(pthread_t thread, void** result) {
  runUpTo(reinterpret_cast<uintptr_t>(thread));
  if (result) *result = nullptr;
  return 0;
}

// Nobody waits for a detached thread: it runs now, as it would have begun to.
int pthread_detach(pthread_t thread) {
  runUpTo(reinterpret_cast<uintptr_t>(thread));
  return 0;
}

// In place of libc's (linked with --wrap, cmake/web.cmake).
int __wrap_pthread_cond_wait(pthread_cond_t*, pthread_mutex_t* mutex) { return waitOnce(mutex); }

int __wrap_pthread_cond_timedwait(pthread_cond_t*, pthread_mutex_t* mutex, const struct timespec*) {
  return waitOnce(mutex);
}

}  // extern "C"
