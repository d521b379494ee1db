/*
 * A detached thread sleeps out the delay, then has gdb attach to this same process and waits for
 * it; a process that ends sooner takes the thread with it and prints nothing.
 */
#include "support/hang_report.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

void printStacks(long seconds) {
  const std::string pid = std::to_string(getpid());
  std::fprintf(stderr, "\n=== still running %ld s after the start: the stacks of every thread of process %s\n", seconds,
               pid.c_str());
  // Our heading must be out before gdb writes to the same descriptor.
  std::fflush(stderr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // What gdb prints joins the test's own error output, where CTest keeps it.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  // With -batch gdb quits after its commands, which detaches it and lets the process run on.
  const char* argv[] = {"gdb", "-p", pid.c_str(), "-batch", "-nx", "-q", "-ex", "set pagination off",
                        "-ex", "thread apply all bt 40", nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "gdb", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
    int status = 0;
    // Reaps gdb and keeps the closing line below its output.
    waitpid(child, &status, 0);
  } else {
    std::fprintf(stderr, "=== gdb could not be started\n");
  }
  posix_spawn_file_actions_destroy(&actions);
  std::fprintf(stderr, "=== end of the stacks\n");
  std::fflush(stderr);
}

}  // namespace

void startHangReport() {
  const char* after = std::getenv("VANTREL_HANG_REPORT_AFTER");
  if (!after || !*after) return;
  char* end = nullptr;
  const long seconds = std::strtol(after, &end, 10);
  // "90s" parses as 90 but leaves end at the "s", so it starts nothing, as does "0".
  if (seconds <= 0 || *end) return;
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    printStacks(seconds);
  }).detach();
}

}  // namespace testsupport
