#pragma once
// Runs this test program again as a child process with one test selected, for scenarios that
// need a process of their own (another session bus, a keyring to lock).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

// Runs `filterName` in a child with `extraEnv` before the inherited environment; gives the
// child's exit status, or a negative number when it did not exit normally within `limit`. With
// `outputFile` the child writes its output there instead of into this test's.
// The environment of a child copy of this test program: `extraEnv` first, then the inherited
// entries, without a sharded run's settings, which would make the child run its share of the one
// test it is started for: none, most of the time, which reads as a pass.
inline bool isShardSetting(std::string_view entry) {
  return entry.starts_with("GTEST_SHARD_INDEX=") || entry.starts_with("GTEST_TOTAL_SHARDS=") ||
         entry.starts_with("GTEST_SHARD_STATUS_FILE=");
}
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e; ++e)
    if (!isShardSetting(*e)) env.emplace_back(*e);
  return env;
}

inline int runSelfAsChild(const std::string& filterName, const std::vector<std::string>& extraEnv,
                          std::chrono::seconds limit = std::chrono::seconds(180), const std::string& outputFile = {}) {
  // Everything the child needs is prepared before fork(): after it only exec runs.
  std::vector<std::string> env = childEnvironment(extraEnv);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + filterName;
  char* argv[] = {exe.data(), filter.data(), nullptr};
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!outputFile.empty()) {
      const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    }
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -3;
}

}  // namespace testsupport
