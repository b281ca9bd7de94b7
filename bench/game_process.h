#pragma once
// Runs the game binary beside the benchmarks' folder (or another program) as a
// child process: its wall time, CPU time, peak memory and exit status, and
// when it said "First frame shown" (the window front end says so once).
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench_support {

// <build>/bench/bench_X → <build>/dolphin.
inline std::filesystem::path gameBinary() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "dolphin";
}

struct Run {
  double seconds = 0;       ///< launch to its end
  double cpuSeconds = 0;    ///< user and system time
  double shownSeconds = 0;  ///< launch to its "First frame shown" line; 0 when none came
  long peakKb = 0;          ///< the child's own peak resident memory (sampled while it runs)
  int status = -1;          ///< exit status; -1 when it did not start or did not exit
};

/// The peak resident memory of a running process, or 0 once it is gone.
/// Not the reaped child's ru_maxrss: a spawned child's starts at this
/// process's own size (the kernel keeps the parent's peak across the exec).
inline long residentPeakKb(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  long kb = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

/// Runs a program with these arguments; its standard output is read as it
/// comes (and dropped), so the moment of its first frame is known. Its peak
/// memory is read every few milliseconds while it runs, so a peak in its
/// last milliseconds can be missed.
inline Run spawn(const std::filesystem::path& program, const std::vector<std::string>& args) {
  using Clock = std::chrono::steady_clock;
  std::string bin = program.string();
  std::vector<std::string> copy = args;
  std::vector<char*> argv{bin.data()};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_adddup2(&io, out[1], 1);
  posix_spawn_file_actions_addclose(&io, out[0]);
  Run r;
  auto start = Clock::now();
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, bin.c_str(), &io, nullptr, argv.data(), environ) == 0;
  close(out[1]);
  if (spawned) {
    std::string seen;
    char buf[4096];
    pollfd waiting{out[0], POLLIN, 0};
    for (;;) {
      const int ready = poll(&waiting, 1, 5);
      r.peakKb = std::max(r.peakKb, residentPeakKb(pid));
      if (ready == 0) continue;
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      if (r.shownSeconds != 0) continue;
      seen.append(buf, static_cast<size_t>(n));
      if (seen.find("First frame shown\n") != std::string::npos)
        r.shownSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(out[0]);
  posix_spawn_file_actions_destroy(&io);
  return r;
}

/// Runs the game with these arguments.
inline Run spawnGame(const std::vector<std::string>& args) { return spawn(gameBinary(), args); }

}  // namespace bench_support
