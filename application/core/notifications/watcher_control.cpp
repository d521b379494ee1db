/*
 * Starts, stops and probes the background watcher process from the interface, and keeps the state
 * its settings switch shows. Enabling writes the handoff record, the start files and the
 * preference, but starts nothing; the start follows when the interface leaves the foreground, and
 * returning there stops the watcher. Starting tries systemd-run, then Upstart, then a detached
 * process, and succeeds only once the watcher is seen in the process list. Stopping addresses all
 * three, since nothing records which one worked. Outside an Ubuntu Touch session the public entry
 * points that act on the watcher do nothing.
 */
#include "application/core/notifications/watcher_control.h"

#include <gio/gio.h>
#include <glib.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "application/core/common/text_trim.h"
#include "application/core/notifications/watcher_processes.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/layout_mode.h"
#include "platform/async/async.h"
#include "platform/async/completer.h"
#include "platform/async/timer.h"

namespace vantrel {

using namespace std::chrono_literals;
using platform::Task;

namespace {

// Stopping and probing; the start commands get a little more.
constexpr std::chrono::milliseconds kStopLimit = 2s;
constexpr std::chrono::milliseconds kDisableLimit = 5s;
constexpr std::chrono::milliseconds kStartLimit = 3s;
// This name has to match the --unit argument in startViaSystemdRun, and the job name below the
// base name of the file in upstartPath; otherwise stopping and probing would address something
// else.
constexpr const char* kUnit = "vantrel-notify.service";
constexpr const char* kJob = "vantrel-notify";

void say(const std::string& line) { g_message("%s", line.c_str()); }

std::string envText(const char* name) {
  const char* v = g_getenv(name);
  return v ? v : "";
}

// One running command, shared between the waiting coroutine and GLib's callback. `process` stays
// null when the launch failed, which is why the destructor tests it.
struct CommandRun {
  platform::Completer<WatcherCommandResult> done;
  GCancellable* cancel = g_cancellable_new();
  GSubprocess* process = nullptr;
  platform::Timer limit;
  ~CommandRun() {
    g_object_unref(cancel);
    if (process) g_object_unref(process);
  }
};

void onCommunicated(GObject* source, GAsyncResult* result, gpointer data) {
  // The callback data is a heap-allocated shared_ptr made in runWatcherCommand. Taking it over
  // here frees it, while the copy in `run` keeps the command alive to the end of this function.
  std::unique_ptr<std::shared_ptr<CommandRun>> holder(static_cast<std::shared_ptr<CommandRun>*>(data));
  auto run = *holder;
  // Stops the clock first, so the limit can no longer fire for a command that has ended.
  run->limit.cancel();
  gchar* out = nullptr;
  gchar* err = nullptr;
  GError* error = nullptr;
  WatcherCommandResult r;
  r.started = true;
  // The exit status may be asked for only after a normal exit. A command ended by a signal keeps
  // the default exit code of the result.
  if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, &err, &error) &&
      g_subprocess_get_if_exited(G_SUBPROCESS(source)))
    r.exitCode = g_subprocess_get_exit_status(G_SUBPROCESS(source));
  r.output = out ? out : "";
  r.errorOutput = err ? err : (error ? error->message : "");
  g_free(out);
  g_free(err);
  if (error) g_error_free(error);
  run->done.complete(std::move(r));
}

// For commands whose failure needs no message: one that is not installed, runs too long or exits
// with an error just gives false.
Task<bool> quietly(std::vector<std::string> argv, std::chrono::milliseconds limit) {
  auto run = runWatcherCommand(std::move(argv), limit);
  const auto r = co_await std::move(run);
  co_return r.started && !r.timedOut && r.exitCode == 0;
}

// The watcher turns SIGTERM into requestStop, so it closes its connection and leaves its loop
// instead of being cut off.
void stopWatcherProcesses() {
  for (int pid : watcherProcessIds()) ::kill(pid, SIGTERM);
}

// The scan runs on a worker to keep the main loop free. A failed scan is logged and reads as "no
// watcher".
Task<std::vector<int>> scanWatchers() {
  try {
    auto scan = platform::runInWorker([] { return watcherProcessIds(); });
    co_return co_await std::move(scan);
  } catch (const std::exception& e) {
    say(std::string("ut notify process scan failed: ") + e.what());
  }
  co_return std::vector<int>{};
}

// Looks every 250 ms until the limit, about 16 times for 4 s, and once more at the end.
Task<bool> waitForWatcher(std::chrono::milliseconds limit = 4s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto scan = scanWatchers();
    if (!(co_await std::move(scan)).empty()) co_return true;
    if (std::chrono::steady_clock::now() >= until) break;
    auto pause = platform::delay(250ms);
    co_await std::move(pause);
  }
  auto last = scanWatchers();
  co_return !(co_await std::move(last)).empty();
}

// The results are ignored, because a watcher belongs to one launcher at most and the other
// commands then fail. The signal at the end catches a detached watcher that neither manager knows.
// The limit holds for each command, so 2 s can mean about 4 s in all.
Task<void> stopAll(std::chrono::milliseconds limit) {
  auto a = quietly({"systemctl", "--user", "stop", kUnit}, limit);
  co_await std::move(a);
  auto b = quietly({"stop", kJob}, limit);
  co_await std::move(b);
  stopWatcherProcesses();
}

Task<bool> isRunning() {
  if (!isUbuntuTouchSession()) co_return false;
  auto probe = runWatcherCommand({"systemctl", "--user", "is-active", kUnit}, kStopLimit);
  const auto r = co_await std::move(probe);
  // systemd's answer settles it only when it is "active". A watcher started by Upstart or detached
  // is unknown to it, so anything else falls through to the process list.
  if (r.started && r.exitCode == 0 && trimmedText(r.output) == "active") co_return true;
  if (r.timedOut) say("ut notify systemctl status failed: timed out");
  auto scan = scanWatchers();
  co_return !(co_await std::move(scan)).empty();
}

bool writeText(const std::string& path, const std::string& text) {
  std::error_code ec;
  // An error here is not reported by itself: the file then cannot be opened and the stream's state
  // returns false.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

void writeAutostart(const std::string& exe, bool enabled) {
  const auto path = watcher_files::autostartPath();
  // Without HOME there is no path, and nothing is written or logged.
  if (!path) return;
  if (!writeText(*path, watcher_files::autostartEntry(exe, enabled)))
    say("ut notify autostart write failed: cannot write " + *path);
}

void writeUpstart(const std::string& exe) {
  const auto path = watcher_files::upstartPath();
  if (!path) return;
  if (!writeText(*path, watcher_files::upstartJob(exe))) say("ut notify upstart write failed: cannot write " + *path);
}

bool existingFile(const std::optional<std::string>& path) {
  std::error_code ec;
  // The error-code overload keeps an unreadable path from throwing; it simply counts as no file.
  return path && std::filesystem::is_regular_file(*path, ec);
}

// The executable is checked first, so a false result leaves no files and no preference behind.
// True means that everything is prepared, not that a watcher runs.
Task<bool> enableUtNotify(std::string refreshToken, std::string userId) {
  const auto exe = watcherExecutablePath();
  if (!existingFile(exe)) {
    say("ut notify: vantrel binary missing");
    co_return false;
  }
  auto record = UtNotifyHandoff::write(refreshToken, userId);
  co_await std::move(record);
  writeAutostart(*exe, true);
  writeUpstart(*exe);
  // A watcher reads the record only when it connects, so one already running would go on with the
  // earlier user or mode.
  auto stop = stopAll(kStopLimit);
  co_await std::move(stop);
  // Set last: syncUtNotifyHelperWithUiForeground acts on this preference, and by now the record is
  // in place.
  UtNotifyPrefs::setEnabled(true);
  co_return true;
}

Task<void> disableUtNotify() {
  // Cleared first, so that no sync during the waits below starts the watcher again.
  UtNotifyPrefs::setEnabled(false);
  auto disable = runWatcherCommand({"systemctl", "--user", "disable", "--now", kUnit}, kDisableLimit);
  const auto r = co_await std::move(disable);
  if (r.timedOut) say("ut notify disable failed: timed out");
  auto upstart = quietly({"stop", kJob}, kDisableLimit);
  co_await std::move(upstart);
  stopWatcherProcesses();
  // The autostart entry is rewritten as disabled and stays on disk, while the Upstart job is
  // removed.
  if (const auto exe = watcherExecutablePath()) writeAutostart(*exe, false);
  if (const auto job = watcher_files::upstartPath()) {
    std::error_code ec;
    std::filesystem::remove(*job, ec);
  }
  auto clear = UtNotifyHandoff::clear();
  co_await std::move(clear);
}

Task<bool> startViaSystemdRun(const std::string& exe) {
  auto scan = scanWatchers();
  if (!(co_await std::move(scan)).empty()) co_return true;
  std::string program;
  for (const char* candidate : {"/usr/bin/systemd-run", "/bin/systemd-run"})
    if (existingFile(std::string(candidate))) {
      program = candidate;
      break;
    }
  if (program.empty()) co_return false;
  // systemd refuses a new transient unit while one of the same name is still loaded, a failed one
  // included. Both commands fail harmlessly when there is none, so their results are ignored.
  auto stop = quietly({"systemctl", "--user", "stop", kUnit}, kStopLimit);
  co_await std::move(stop);
  auto reset = quietly({"systemctl", "--user", "reset-failed", kUnit}, kStopLimit);
  co_await std::move(reset);
  const std::string dir = std::filesystem::path(exe).parent_path().string();
  std::vector<std::string> argv{program, "--user", "--unit=vantrel-notify", "--working-directory=" + dir};
  // The user manager's environment is not the interface's: the server setting goes along, or the
  // watcher would take the record's server for a stranger and never send it the token.
  if (const std::string server = envText("VANTREL_SERVER_URL"); !server.empty())
    argv.push_back("--setenv=VANTREL_SERVER_URL=" + server);
  // The program and the log path go in as $0 and $1 and are never part of the script text, so
  // spaces or quotes in them need no escaping. `exec` replaces the shell, leaving the watcher
  // itself as the unit's process.
  for (const char* part : {"/bin/bash", "-c", "exec \"$0\" --notify-watcher >>\"$1\" 2>&1"}) argv.emplace_back(part);
  argv.push_back(exe);
  argv.push_back(watcher_files::logPath());
  auto launch = runWatcherCommand(std::move(argv), kStartLimit);
  const auto r = co_await std::move(launch);
  if (!r.started || r.timedOut) {
    say(std::string("ut notify systemd-run launch failed: ") + (r.timedOut ? "timed out" : r.errorOutput));
    co_return false;
  }
  if (r.exitCode != 0) {
    say("ut notify systemd-run failed (" + std::to_string(r.exitCode) + "): " + r.errorOutput);
    co_return false;
  }
  // Exit code 0 only says that the unit was launched; the process list shows whether the watcher
  // came up.
  auto wait = waitForWatcher(8s);
  co_return co_await std::move(wait);
}

Task<bool> startViaUpstart() {
  auto start = runWatcherCommand({"start", kJob}, kStartLimit);
  const auto r = co_await std::move(start);
  if (r.started && !r.timedOut && r.exitCode == 0) {
    auto wait = waitForWatcher(3s);
    co_return co_await std::move(wait);
  }
  // When the command could not be started at all, Upstart is probably absent, so only a real
  // failure is logged.
  if (r.started) say("ut notify upstart start failed: " + (r.timedOut ? std::string("timed out") : r.errorOutput));
  co_return false;
}

Task<bool> startDetached(const std::string& exe) {
  auto scan = scanWatchers();
  if (!(co_await std::move(scan)).empty()) co_return true;
  // The word after the script fills $0 here, so the program is $1 and the log $2.
  std::vector<std::string> argv{"/bin/bash", "-c", "exec \"$1\" --notify-watcher >>\"$2\" 2>&1", "vantrel-notify", exe,
                                watcher_files::logPath()};
  std::error_code ec;
  // A session of its own detaches the watcher from the interface's session and terminal. Without
  // setsid it is started all the same.
  if (std::filesystem::exists("/usr/bin/setsid", ec))
    argv.insert(argv.begin(), "/usr/bin/setsid");
  else if (std::filesystem::exists("/bin/setsid", ec))
    argv.insert(argv.begin(), "/bin/setsid");
  // These pointers lead into the strings of `argv`, so it must not change from here until the
  // process is launched. The null marks the end of the list.
  std::vector<const gchar*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* child = g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_STDIN_INHERIT, &error);
  if (!child) {
    say(std::string("ut notify detached launch failed: ") + (error ? error->message : "?"));
    if (error) g_error_free(error);
    co_return false;
  }
  // GLib reaps it when it ends; nothing here waits for it.
  g_object_unref(child);
  auto wait = waitForWatcher();
  co_return co_await std::move(wait);
}

// Each way reports true only when it has seen a watcher, so the next is tried even if a launcher
// claimed success. Looking first avoids a second watcher beside a running one.
Task<bool> startUtNotifyOnce(std::string exe) {
  auto scan = scanWatchers();
  if (!(co_await std::move(scan)).empty()) co_return true;
  auto viaSystemd = startViaSystemdRun(exe);
  if (co_await std::move(viaSystemd)) co_return true;
  auto viaUpstart = startViaUpstart();
  if (co_await std::move(viaUpstart)) co_return true;
  auto detached = startDetached(exe);
  co_return co_await std::move(detached);
}

Task<std::optional<std::string>> storedRefreshToken() {
  auto read = appSecureStorage().read("refreshToken");
  auto token = co_await std::move(read);
  if (!token || token->empty()) co_return std::nullopt;
  co_return token;
}

}  // namespace

// A failed launch is an ordinary result: `started` keeps its default and `errorOutput` holds
// GLib's message. On a timeout `started` and `timedOut` are both true, so callers have to test
// both before they trust the exit code.
Task<WatcherCommandResult> runWatcherCommand(std::vector<std::string> argv, std::chrono::milliseconds limit) {
  std::vector<const gchar*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  auto run = std::make_shared<CommandRun>();
  auto task = run->done.task();
  GError* error = nullptr;
  run->process = g_subprocess_newv(
      args.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE), &error);
  if (!run->process) {
    WatcherCommandResult r;
    r.errorOutput = error ? error->message : "";
    if (error) g_error_free(error);
    run->done.complete(std::move(r));
    co_return co_await std::move(task);
  }
  // The timer lives inside the run; a strong pointer in its callback would make the run keep
  // itself alive.
  std::weak_ptr<CommandRun> weak = run;
  run->limit = platform::Timer::once(limit, [weak] {
    if (auto r = weak.lock()) {
      // Kills the process and also cancels the pending read, which a child of the command could
      // otherwise hold open through the pipes.
      g_subprocess_force_exit(r->process);
      g_cancellable_cancel(r->cancel);
      WatcherCommandResult late;
      late.started = true;
      late.timedOut = true;
      r->done.complete(std::move(late));
    }
  });
  // The C callback can carry only a raw pointer, so it gets its own shared_ptr on the heap;
  // onCommunicated releases it.
  g_subprocess_communicate_utf8_async(run->process, nullptr, run->cancel, onCommunicated,
                                      new std::shared_ptr<CommandRun>(run));
  co_return co_await std::move(task);
}

namespace watcher_files {

// The path is quoted only when it contains a space. The two switches run opposite ways: enabled
// writes X-GNOME-Autostart-enabled=true with Hidden=false, disabled the reverse.
std::string autostartEntry(const std::string& exe, bool enabled) {
  const std::string program = exe.find(' ') != std::string::npos ? "\"" + exe + "\"" : exe;
  return "[Desktop Entry]\nType=Application\nName=Vantrel notifications\n"
         "Comment=Background message notifications for Vantrel\nExec=" +
         program + " --notify-watcher\nX-GNOME-Autostart-enabled=" + (enabled ? "true" : "false") +
         "\nHidden=" + (enabled ? "false" : "true") + "\nNoDisplay=true\n";
}

std::string upstartJob(const std::string& exe) {
  std::string quoted;
  for (char c : exe) {
    // Inside the quotes of the exec line a backslash or a double quote needs a backslash before
    // it: a"b becomes a\"b.
    if (c == '\\' || c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return "description \"Vantrel Ubuntu Touch background notifications\"\nstart on started unity8\n"
         "stop on stopping unity8\nexec \"" +
         quoted + "\" --notify-watcher\n";
}

std::optional<std::string> autostartPath() {
  const std::string home = envText("HOME");
  if (home.empty()) return std::nullopt;
  return home + "/.config/autostart/vantrel-notify.desktop";
}

std::optional<std::string> upstartPath() {
  const std::string home = envText("HOME");
  if (home.empty()) return std::nullopt;
  return home + "/.config/upstart/vantrel-notify.conf";
}

std::string logFile() {
  std::string cache = envText("XDG_CACHE_HOME");
  if (cache.empty()) cache = envText("HOME") + "/.cache";
  return cache + "/Vantrel/notify-watcher.log";
}

// The directory must exist before the launch: when the shell cannot open the log for appending, it
// never gets to the program.
std::string logPath() {
  const std::string file = logFile();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  return file;
}

}  // namespace watcher_files

// The watcher is this same program run with --notify-watcher, so the path is that of the current
// process.
std::optional<std::string> watcherExecutablePath() {
  std::string exe = currentProcOwner().exe;
  if (exe.empty()) return std::nullopt;
  return exe;
}

const platform::state::NotifierProvider<WatcherControlNotifier> watcherControlProvider({.name = "watcherControlProvider"});

// Returns at once with only `supported` filled in; the spawned refresh adds the rest when its
// probe is done.
WatcherStatus WatcherControlNotifier::build() {
  WatcherStatus s;
  s.supported = isUbuntuTouchSession();
  if (s.supported) tasks_.spawn([this] { return refresh(); });
  return s;
}

// Replaces the whole state with what the preferences and the probe say, so a value shown in
// advance is corrected here.
Task<void> WatcherControlNotifier::refresh() {
  if (!isUbuntuTouchSession()) co_return;
  auto probe = isRunning();
  const bool running = co_await platform::guarded(*this, std::move(probe));
  setState({true, UtNotifyPrefs::isEnabled(), running, UtNotifyPrefs::contentMode()});
}

Task<void> WatcherControlNotifier::setEnabled(bool enabled) {
  if (!state().supported) co_return;
  // The switch moves before the slow work begins; the refresh at the end puts the real value in
  // its place.
  setState(state().copyWith(enabled));
  if (enabled) {
    auto token = storedRefreshToken();
    const auto refresh = co_await platform::guarded(*this, std::move(token));
    const auto& me = ref().read(sessionProvider).me;
    // Without a stored token or a signed-in user nothing is written, and the final refresh shows
    // the unchanged preference.
    if (refresh && me && !me->id.empty()) {
      auto enabling = enableUtNotify(*refresh, me->id);
      if (!co_await platform::guarded(*this, std::move(enabling))) setState(state().copyWith(false));
    }
  } else {
    auto disabling = disableUtNotify();
    co_await platform::guarded(*this, std::move(disabling));
  }
  // Outside the block above, `refresh` is the method again and no longer the token.
  auto again = refresh();
  co_await platform::guarded(*this, std::move(again));
}

Task<void> WatcherControlNotifier::setUtContentMode(UtNotifyContentMode mode) {
  if (!state().supported) co_return;
  UtNotifyPrefs::setContentMode(mode);
  // The watcher takes the mode from the handoff record, not from the preferences, so the record is
  // rewritten too. A running watcher picks it up at its next connection.
  if (UtNotifyPrefs::isEnabled()) {
    auto token = storedRefreshToken();
    const auto refresh = co_await platform::guarded(*this, std::move(token));
    const auto& me = ref().read(sessionProvider).me;
    if (refresh && me && !me->id.empty()) {
      auto write = UtNotifyHandoff::write(*refresh, me->id, mode);
      co_await platform::guarded(*this, std::move(write));
    }
  }
  auto again = refresh();
  co_await platform::guarded(*this, std::move(again));
}

// In the foreground the watcher is stopped; in the background it is started unless one already
// runs. A missing executable leaves things as they are.
Task<void> syncUtNotifyHelperWithUiForeground(bool uiForeground) {
  if (!isUbuntuTouchSession() || !UtNotifyPrefs::isEnabled()) co_return;
  if (uiForeground) {
    auto stop = stopAll(kStopLimit);
    co_await std::move(stop);
    co_return;
  }
  auto running = isRunning();
  if (co_await std::move(running)) co_return;
  const auto exe = watcherExecutablePath();
  if (!existingFile(exe)) co_return;
  auto start = startUtNotifyOnce(*exe);
  co_await std::move(start);
}

// Does not look at the preference: the watcher is stopped and the record cleared even if the
// switch was already off.
Task<void> disableUtNotifyForLogout() {
  if (!isUbuntuTouchSession()) co_return;
  auto disable = disableUtNotify();
  co_await std::move(disable);
}

// Only the process is stopped. The preference, the record and the start files stay, so the next
// move to the background starts the watcher again.
Task<void> stopWatcherProcessForUpdate() {
  if (!isUbuntuTouchSession()) co_return;
  auto stop = stopAll(kDisableLimit);
  co_await std::move(stop);
}

}  // namespace vantrel
