// Every GUI test process draws on an X server of its own. On one display shared by the run, the
// windows of the test processes beside it lie over each other: each one that maps, moves or
// goes sends the windows beneath an expose, and the repaint it causes lands in the middle of a
// test that counts what a change repaints. The display's pointer, focus and clipboard are
// shared there too.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/program_listeners.h"

namespace testsupport {
namespace {

// Set once a process has its display: the test's own child processes (a second device, a copy
// of the program) draw on their parent's.
constexpr const char* kOwnDisplayEnv = "VANTREL_TEST_OWN_DISPLAY";

pid_t server = -1;
pid_t owner = -1;

void stopServer() {
  // A forked child that exits without exec runs this too: the server is its parent's.
  if (server <= 0 || getpid() != owner) return;
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  server = -1;
}

}  // namespace

void startProgramDisplay() {
  if (const char* own = std::getenv(kOwnDisplayEnv); own && *own) return;
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // The server goes with this process, however it ends (a crash, CTest's time limit).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    dup2(ready[1], 3);
    // Its complaints (font paths, extensions) are not the test's.
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDERR_FILENO);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  if (child < 0) {
    close(ready[0]);
    return;
  }
  // The server writes its display's number once it accepts connections.
  std::string number;
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) {
    std::fprintf(stderr, "No display of its own (Xvfb did not start): the tests draw on %s\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "no display");
    waitpid(child, nullptr, 0);
    return;
  }
  server = child;
  owner = parent;
  std::atexit(stopServer);
  const std::string display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  setenv(kOwnDisplayEnv, display.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace testsupport
