// The page runs without threads (no SharedArrayBuffer, no cross-origin
// isolation to ask of every host). The code starts workers for loading art,
// sounds and scenes, and takes the main thread when none can be made; but
// libc++'s std::async waits forever on a task whose thread failed to start.
// So a thread started here runs to its end at once, on the calling thread:
// the work meant for workers is done in place, in the order it was started.
#include <emscripten.h>
#include <pthread.h>

#include <cstdint>

namespace {
double inPlaceMs = 0;  // time the main thread spent in work meant for workers
int depth = 0;         // a worker started by one run in place counts once
}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*start)(void*), void* arg) {
  // Ids of their own, never the main thread's, so joining one is no deadlock.
  static uintptr_t next = 0x10000;
  next += 16;
  *thread = reinterpret_cast<pthread_t>(next);
  const double t = depth++ == 0 ? emscripten_get_now() : 0;
  start(arg);
  if (--depth == 0) inPlaceMs += emscripten_get_now() - t;
  return 0;
}

/// Milliseconds of work meant for workers done in place so far (bench/web/measure.js).
EMSCRIPTEN_KEEPALIVE double dolphin_in_place_ms() { return inPlaceMs; }

int pthread_join(pthread_t, void** result) {
  if (result) *result = nullptr;
  return 0;
}

int pthread_detach(pthread_t) { return 0; }

}  // extern "C"
