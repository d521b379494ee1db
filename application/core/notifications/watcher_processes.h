#pragma once
// Finding the program's own processes in /proc: the notify watchers the interface starts and
// stops, and the interface a watcher keeps quiet for. A process counts only when it belongs to
// this user and runs this very executable (its /proc/<pid>/exe), so another user's process or an
// unrelated program that merely carries the same name or flag is never signalled or obeyed.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct ProcSnapshot {
  int pid = 0;
  uid_t uid = 0;
  std::string exe;                // resolved /proc/<pid>/exe, without a " (deleted)" mark
  char state = '?';               // the state letter of /proc/<pid>/stat
  std::vector<std::string> args;  // cmdline split at NUL, empty parts dropped
};

struct ProcOwner {
  int pid = 0;
  uid_t uid = 0;
  std::string exe;
};

// The rules, on one process as read.
bool isProgramProcess(const ProcSnapshot& p, const ProcOwner& self);
bool isWatcherProcess(const ProcSnapshot& p, const ProcOwner& self);
// The interface, running: a stopped (state T/t), dead or zombie one keeps no watcher quiet.
bool isRunningInterfaceProcess(const ProcSnapshot& p, const ProcOwner& self);

// This process, with `exe` the program whose processes count (this executable unless a test
// names another).
ProcOwner currentProcOwner();
void setProgramExecutableForTesting(std::optional<std::string> exe);

// Every readable process of /proc other than this one; unreadable ones are skipped.
std::vector<ProcSnapshot> readProcesses(const std::string& procRoot = "/proc");
std::vector<int> watcherProcessIds();
bool interfaceProcessRuns();

}  // namespace vantrel
