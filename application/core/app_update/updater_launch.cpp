#include "application/core/app_update/updater_launch.h"

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "application/core/app_update/app_update_service.h"
#include "application/core/app_update/update_files.h"
#include "application/core/notifications/watcher_control.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace fs = std::filesystem;
using platform::Task;
using namespace std::chrono_literals;

namespace {

std::mutex toolsMutex;
UpdaterLaunchTools& tools() {
  static UpdaterLaunchTools t;
  return t;
}

std::string firstExisting(const std::vector<std::string>& candidates) {
  for (const auto& c : candidates)
    if (::access(c.c_str(), X_OK) == 0) return c;
  return {};
}

long long epochMs() { return g_get_real_time() / 1000; }

}  // namespace

const UpdaterLaunchTools& updaterLaunchTools() {
  std::lock_guard lock(toolsMutex);
  return tools();
}

void setUpdaterLaunchToolsForTesting(UpdaterLaunchTools t) {
  std::lock_guard lock(toolsMutex);
  tools() = std::move(t);
}

std::vector<std::string> updaterArguments(int pid, const std::string& archive, const std::string& target,
                                          const std::string& releaseSha256) {
  return {"--pid", std::to_string(pid), "--archive", archive, "--target", target, "--exe", "vantrel", "--release-sha256",
          releaseSha256};
}

std::string shellQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}

std::string detachedLauncherScript(const std::vector<std::string>& command, const std::string& setsidPath) {
  std::string line;
  for (const auto& w : command) {
    if (!line.empty()) line.push_back(' ');
    line += shellQuoted(w);
  }
  return "#!/bin/bash\nnohup " + (setsidPath.empty() ? std::string() : setsidPath + " ") + line +
         " </dev/null >/dev/null 2>&1 &\n";
}

Task<void> AppUpdateService::launchLinuxUpdater(std::string archivePath, std::string installDir, std::string releaseSha256) {
  auto stopWatcher = stopWatcherProcessForUpdate();
  co_await platform::guarded(life_, std::move(stopWatcher));
  const UpdaterLaunchTools t = updaterLaunchTools();

  // The script of the archive being installed, else the install folder's; a private copy,
  // carriage returns removed, made executable for this user only.
  auto prepare = platform::runInWorker([archivePath, installDir]() -> std::string {
    std::optional<std::string> script;
    try {
      script = update_files::updaterScriptFromArchive(archivePath);
    } catch (const std::exception& e) {
      g_message("extract updater from archive failed: %s", e.what());
    }
    if (!script) script = update_files::updaterScriptFromInstallDir(installDir);
    if (!script) throw std::runtime_error("vantrel_updater.sh not found in " + installDir);
    const fs::path path = update_files::privateDir() / ("vantrel_updater_" + std::to_string(epochMs()) + ".sh");
    update_files::writeNewFile(path, update_files::withoutCarriageReturns(std::move(*script)), 0700);
    return path.string();
  });
  const std::string script = co_await platform::guarded(life_, std::move(prepare));

  std::vector<std::string> command{t.bash, script};
  for (auto& a : updaterArguments(static_cast<int>(::getpid()), archivePath, installDir, releaseSha256))
    command.push_back(std::move(a));

  if (const std::string systemdRun = firstExisting(t.systemdRun); !systemdRun.empty()) {
    std::vector<std::string> argv{systemdRun, "--user", "--collect",
                                  "--unit=vantrel-ota-" + std::to_string(::getpid()) + "-" + std::to_string(epochMs())};
    argv.insert(argv.end(), command.begin(), command.end());
    auto run = runWatcherCommand(std::move(argv), 30s);
    const auto r = co_await platform::guarded(life_, std::move(run));
    if (r.started && !r.timedOut && r.exitCode == 0) co_return;
    g_message("systemd-run updater failed (%d): %s", r.exitCode, r.errorOutput.c_str());
  }

  const std::string launcherText = detachedLauncherScript(command, firstExisting(t.setsid));
  auto writeLauncher = platform::runInWorker([launcherText] {
    const fs::path path = update_files::privateDir() / ("vantrel_ota_launch_" + std::to_string(epochMs()) + ".sh");
    update_files::writeNewFile(path, launcherText, 0700);
    return path.string();
  });
  const std::string launcher = co_await platform::guarded(life_, std::move(writeLauncher));
  auto run = runWatcherCommand({t.bash, launcher}, 30s);
  const auto r = co_await platform::guarded(life_, std::move(run));
  if (!r.started || r.timedOut || r.exitCode != 0)
    throw std::runtime_error("The updater could not be started (" + std::to_string(r.exitCode) + "): " + r.errorOutput);
}

}  // namespace vantrel
