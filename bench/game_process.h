#pragma once
// Runs the game binary beside the benchmarks' folder (or another program) as a
// child process: its wall time, CPU time, peak memory and exit status, and
// when it said "First frame shown" (the window front end says so once).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
  long peakKb = 0;          ///< the child's peak; at least this process's size when it was spawned
  int status = -1;          ///< exit status; -1 when it did not start or did not exit
};

/// Runs a program with these arguments; its standard output is read as it
/// comes (and dropped), so the moment of its first frame is known.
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
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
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
    r.peakKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(out[0]);
  posix_spawn_file_actions_destroy(&io);
  return r;
}

/// Runs the game with these arguments.
inline Run spawnGame(const std::vector<std::string>& args) { return spawn(gameBinary(), args); }

}  // namespace bench_support
