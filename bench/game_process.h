#pragma once
// Runs the game binary beside the benchmarks' folder as a child process:
// its wall time, peak memory and exit status.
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
  double seconds = 0;
  long peakKb = 0;
  int status = -1;  ///< exit status; -1 when it did not start or did not exit
};

/// Runs the game with these arguments, its standard output thrown away.
inline Run spawnGame(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string bin = gameBinary().string();
  argv.push_back(bin.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  Run r;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, bin.c_str(), &quiet, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&quiet);
  return r;
}

}  // namespace bench_support
