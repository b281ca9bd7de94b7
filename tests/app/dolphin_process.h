#pragma once
// Runs the real `dolphin` executable and captures its exit status and output.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int status = -1;         ///< exit status, or -1 when killed by a signal
  int signal = 0;          ///< the signal that ended it, if one did
  std::string out, err;
  double cpuSeconds = 0;  ///< user and system time of the run
};

/// Environment changes for the child: a value sets, nullopt removes.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

/// Starts `dolphin` (or another copy of it) with its output going to these files; returns its pid.
/// `fileSizeLimit`: the child's RLIMIT_FSIZE (its output files are held to it too).
inline pid_t startDolphin(const std::vector<std::string>& args, const std::filesystem::path& outFile,
                          const std::filesystem::path& errFile, const EnvChanges& env = {},
                          const std::string& program = DOLPHIN_BINARY, rlim_t fileSizeLimit = RLIM_INFINITY) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (fileSizeLimit != RLIM_INFINITY) {
      rlimit limit{fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    for (auto& [name, value] : env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

inline ProcessResult runDolphin(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                                const EnvChanges& env = {}, const std::string& program = DOLPHIN_BINARY,
                                rlim_t fileSizeLimit = RLIM_INFINITY) {
  std::filesystem::path outFile = workDir / "stdout.txt", errFile = workDir / "stderr.txt";
  pid_t pid = startDolphin(args, outFile, errFile, env, program, fileSizeLimit);
  int raw = 0;
  rusage usage{};
  wait4(pid, &raw, 0, &usage);
  ProcessResult r;
  r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

}  // namespace testing_support
