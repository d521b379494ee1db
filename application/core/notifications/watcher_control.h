#pragma once
// The interface's side of the notify watcher on Ubuntu Touch: switching it on and off, its
// content mode, starting it when the interface leaves the foreground (a transient systemd user
// unit, else the upstart job, else a detached setsid shell) and stopping it when the interface
// comes back, at sign-out and before a self-update. Every command it runs has a time limit, so
// no caller (sign-out above all) can hang on a service manager that does not answer. Outside an
// Ubuntu Touch session every operation returns at once.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application/core/session/notify_handoff.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

struct WatcherStatus {
  bool supported = false;
  bool enabled = false;
  bool running = false;
  UtNotifyContentMode contentMode = UtNotifyContentMode::newMessageOnly;
  // Keeps supported and contentMode; running becomes false.
  WatcherStatus copyWith(bool nextEnabled) const { return {supported, nextEnabled, false, contentMode}; }
  bool operator==(const WatcherStatus&) const = default;
};

class WatcherControlNotifier : public platform::state::Notifier<WatcherStatus> {
 public:
  WatcherStatus build() override;
  platform::Task<void> refresh();
  platform::Task<void> setEnabled(bool enabled);
  platform::Task<void> setUtContentMode(UtNotifyContentMode mode);

 private:
  platform::TaskScope tasks_;
};
extern const platform::state::NotifierProvider<WatcherControlNotifier> watcherControlProvider;

// The outcome of one child process run with a limit.
struct WatcherCommandResult {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;
  std::string output, errorOutput;
};
platform::Task<WatcherCommandResult> runWatcherCommand(std::vector<std::string> argv, std::chrono::milliseconds limit);

namespace watcher_files {
// "[Desktop Entry]" ... with Exec= the program and "--notify-watcher" (quoted when it holds a space).
std::string autostartEntry(const std::string& exe, bool enabled);
// The upstart job: starts and stops with the shell; the program quoted with \ and " escaped.
std::string upstartJob(const std::string& exe);
std::optional<std::string> autostartPath();
std::optional<std::string> upstartPath();
// The watcher's log, its folder made first; logFile() names it without making anything.
std::string logPath();
std::string logFile();
}  // namespace watcher_files

// The program whose processes the control starts and stops (this executable); none when it cannot
// be resolved.
std::optional<std::string> watcherExecutablePath();

// The shell on resume (true) and on pause, hide and detach (false).
platform::Task<void> syncUtNotifyHelperWithUiForeground(bool uiForeground);
// Sign-out: the watcher off, every watcher stopped, the record gone.
platform::Task<void> disableUtNotifyForLogout();
// Before the updater takes over.
platform::Task<void> stopWatcherProcessForUpdate();

}  // namespace vantrel
