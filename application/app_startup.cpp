#include "application/app_startup.h"

#include <gtkmm/container.h>

#include <exception>

#include "application/core/common/app_provider_container.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/launch_args.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/startup_marks.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/keyring_watch.h"
#include "application/core/session/offline_state.h"
#include "application/features.h"
#include "application/prefs_bootstrap.h"
#include "application/core/session/session_state.h"
#include "application/core/data/state_inputs.h"
#include "application/core/shell/window_focus.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/vantrel_app.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace vantrel {

namespace {

void toolkitLogHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  // The toolkit's own presentation first, then the issue log.
  g_log_default_handler(domain, level, message, nullptr);
  DeviceIssueLog::recordFrameworkError({message ? message : "", domain ? domain : "", {}, {}});
}

// The session restores a stored sign-in at once; the connectivity loops and the link monitor
// run for the whole process.
void startSession(platform::state::ProviderContainer& container) {
  static std::vector<platform::Subscription> kept;
  // Going online replays the outbox; the outbox service also follows the socket and the
  // offline flag from here on.
  SessionEnvironment env = *container.read(sessionEnvironmentProvider);
  if (!env.flushOutbox) env.flushOutbox = [&container] { return container.read(outboxServiceProvider)->flush(); };
  setInput(container, sessionEnvironmentProvider, std::move(env));
  container.read(sessionProvider);
  kept.push_back(container.listen(outboxServiceProvider, [](const auto*, const auto&) {}));
  // Follows the keyring: seals what was kept in clear and resumes what waited once it unlocks.
  kept.push_back(container.listen(keyringWatchProvider, [](const auto*, const auto&) {}));
  container.read(clientCutoffProvider);
  kept.push_back(container.listen(networkReachabilityBootstrapProvider, [](const auto*, const auto&) {}));
  kept.push_back(container.listen(offlineRetryProvider, [](const auto*, const auto&) {}));
  kept.push_back(container.listen(stuckOfflineEscalationProvider, [](const auto*, const auto&) {}));
}

platform::Task<void> backgroundChain() {
  // The local stores (keys, media cache) warm up before the bootstrap reads the stored choices.
  auto warmUps = featureRegistry().runWarmUps();
  co_await std::move(warmUps);
  co_await bootstrapPrefsAndDesktopWindow(appProviderContainer());
}

}  // namespace

bool isNotifyWatcherLaunch(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--notify-watcher") return true;
  return false;
}

void installGlobalErrorHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // An escaped async error and a toolkit error both end in the device issue log.
  platform::setUncaughtAsyncErrorHandler([](std::exception_ptr e) {
    g_message("Uncaught async error: %s\n", platform::describeException(e).c_str());
    DeviceIssueLog::recordZoneError(e, {});
  });
  for (const char* domain : {"Gtk", "Gdk", "GLib-GObject", "Pango"})
    g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                      toolkitLogHandler, nullptr);
}

int runAppMain(const std::vector<std::string>& args, const std::string& assetsPath, Gtk::Container* surface) {
  captureProcessLaunchArgs(args);
  ensureFeaturesRegistered();
  const auto& features = featureRegistry();
  if (isNotifyWatcherLaunch(args)) {
    // Nothing else runs in the watcher: no launch work, no container, no view.
    return features.windowlessMain() ? features.windowlessMain()(args) : 0;
  }
  brennic_ui::setAssetsRoot(assetsPath);
  const LaunchContext launch{.ubuntuTouch = isUbuntuTouchSession() || hasLomiriShell(processEnvironment())};
  features.runLaunchWork(LaunchPhase::first, launch);
  installGlobalErrorHandlers();
  features.runLaunchWork(LaunchPhase::beforeSession, launch);
  auto& container = appProviderContainer();
  startSession(container);
  if (surface) surface->add(*Gtk::make_managed<VantrelApp>(container));
  startupMark("view-built");
  features.runLaunchWork(LaunchPhase::afterView, launch);
  // The first frame does not wait for the warm-up and the bootstrap.
  deferAfterFrame([] { backgroundChain().detach(); });
  return 0;
}

}  // namespace vantrel
