#pragma once
// Runs a program as a child process, for tests and benchmarks alike: the
// game (or another program) with its arguments and environment changes, its
// output to files or read back as it comes, its exit status, times and peak
// memory.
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
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace testing_support {

/// Environment changes for the child: a value sets, nullopt removes.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

/// Where the child's standard streams and an extra descriptor go. An empty
/// path leaves the stream as this process has it.
struct ChildIo {
  std::filesystem::path out, err;
  int outFd = -1;    ///< standard output to this descriptor instead (a pipe's end)
  int extraFd = -1;  ///< given to the child as descriptor 3 (Xvfb's -displayfd)
  bool errToNull = false;
};

/// Starts `program` with `args`; returns its pid, or 0 when it could not start.
inline pid_t startChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const ChildIo& io = {}, const EnvChanges& env = {}) {
  std::string bin = program.string();
  std::vector<std::string> argStore = args;
  std::vector<char*> argv{bin.data()};
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool changed = false;
    for (auto& [n, v] : env) changed |= n == name;
    if (!changed) envStore.emplace_back(entry);
  }
  for (auto& [n, v] : env)
    if (v) envStore.push_back(n + "=" + *v);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!io.out.empty()) posix_spawn_file_actions_addopen(&actions, 1, io.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (io.outFd >= 0) posix_spawn_file_actions_adddup2(&actions, io.outFd, 1);
  if (!io.err.empty()) posix_spawn_file_actions_addopen(&actions, 2, io.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (io.errToNull) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (io.extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, io.extraFd, 3);
  pid_t pid = 0;
  if (posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct ProcessResult {
  int status = -1;  ///< exit status, or -1 when killed by a signal (or never started)
  int signal = 0;   ///< the signal that ended it, if one did
  std::string out, err;
};

/// Runs `program` to its end with its output in files under `workDir`, and reads them back.
inline ProcessResult runChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const std::filesystem::path& workDir, const EnvChanges& env = {}) {
  const std::filesystem::path outFile = workDir / "stdout.txt", errFile = workDir / "stderr.txt";
  ProcessResult r;
  pid_t pid = startChild(program, args, {.out = outFile, .err = errFile}, env);
  if (pid == 0) return r;
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  r.out = slurp(outFile);
  r.err = slurp(errFile);
  return r;
}

struct TimedRun {
  double seconds = 0;       ///< launch to its end
  double cpuSeconds = 0;    ///< user and system time
  double shownSeconds = 0;  ///< launch to its first output line holding `watch`; 0 when none came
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

/// Runs `program` to its end, reading its standard output as it comes (and
/// dropping it), so the moment it first wrote `watch` is known. Its peak
/// memory is read every few milliseconds while it runs, so a peak in its last
/// milliseconds can be missed.
inline TimedRun timeChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                          std::string_view watch = "First frame shown\n") {
  using Clock = std::chrono::steady_clock;
  int out[2];
  if (pipe(out) != 0) return {};
  fcntl(out[0], F_SETFD, FD_CLOEXEC);
  fcntl(out[1], F_SETFD, FD_CLOEXEC);  // the child keeps only its copy on standard output
  TimedRun r;
  const auto start = Clock::now();
  pid_t pid = startChild(program, args, {.outFd = out[1]});
  close(out[1]);
  if (pid != 0) {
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
      if (seen.find(watch) != std::string::npos)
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
  return r;
}

/// The game: the build's `dolphin` (tests are told where; a benchmark finds
/// it beside its own folder, <build>/bench/bench_X → <build>/dolphin).
inline std::filesystem::path gameBinary() {
#ifdef DOLPHIN_BINARY
  return DOLPHIN_BINARY;
#else
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "dolphin";
#endif
}

/// Starts the game (or another copy of it) with its output going to these files; returns its pid.
inline pid_t startDolphin(const std::vector<std::string>& args, const std::filesystem::path& outFile,
                          const std::filesystem::path& errFile, const EnvChanges& env = {},
                          const std::filesystem::path& program = gameBinary()) {
  return startChild(program, args, {.out = outFile, .err = errFile}, env);
}

inline ProcessResult runDolphin(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                                const EnvChanges& env = {}, const std::filesystem::path& program = gameBinary()) {
  return runChild(program, args, workDir, env);
}

#ifdef DOLPHIN_TEST_GAME
/// The game with the runtime's diagnostic behaviour (Probe) registered too,
/// for the runtime's own test scenes.
inline ProcessResult runTestGame(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                                 const EnvChanges& env = {}) {
  return runChild(DOLPHIN_TEST_GAME, args, workDir, env);
}
#endif

}  // namespace testing_support
