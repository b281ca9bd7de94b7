// What emscripten's C library declares and leaves out: a page has no CPU
// affinity to ask for, so callers take their fallback.
#include <errno.h>
#include <sched.h>

extern "C" {

int sched_getaffinity(pid_t, size_t, cpu_set_t*) {
  errno = ENOSYS;
  return -1;
}

int __sched_cpucount(size_t, const cpu_set_t*) { return 1; }

}  // extern "C"
