#include "application/services/diagnostics/field_telemetry_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/core/shell/home_first_frame.h"
#include "application/services/diagnostics/linux_launcher_setup.h"
#include "application/services/diagnostics/ut_remote_debug.h"
#include "platform/async/timer.h"

namespace vantrel {

namespace {

// The launcher's check forks helper commands (a copy of the whole process's page tables each,
// milliseconds of the main loop): none of that belongs before the first screen, nor in the
// burst of work right after it.
platform::Task<void> checkLauncherWhenStarted() {
  auto home = afterHomeFirstFrame();
  co_await std::move(home);
  // A timer rather than a task waiting out the delay: a process that ends sooner leaves no
  // suspended task behind. Never destroyed: it may still be armed at exit.
  static auto& later = *new platform::Timer;
  later = platform::Timer::once(kLauncherCheckDelay, [] { LinuxLauncherSetup::ensureInstalled().detach(); });
}

}  // namespace

void registerFieldTelemetryFeature(FeatureRegistry& r) {
  r.addLaunchWork(LaunchPhase::afterView, [](const LaunchContext&) { UtRemoteDebug::instance().start().detach(); });
  // The root view reports its window's metrics on Ubuntu Touch only.
  r.addMetricsListener([](const std::string& mediaQuery) {
    if (auto metrics = utMetricsFromMap(nlohmann::json::parse(mediaQuery, nullptr, false)))
      UtRemoteDebug::instance().reportMetrics(*metrics);
  });
  r.addAfterBootstrap([] { checkLauncherWhenStarted().detach(); });
}

}  // namespace vantrel
