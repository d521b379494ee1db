#include "application/services/diagnostics/field_telemetry_feature.h"

#include "application/core/shell/feature_registry.h"
#include "application/services/diagnostics/linux_launcher_setup.h"
#include "application/services/diagnostics/ut_remote_debug.h"

namespace vantrel {

void registerFieldTelemetryFeature(FeatureRegistry& r) {
  r.addLaunchWork(LaunchPhase::afterView, [](const LaunchContext&) { UtRemoteDebug::instance().start().detach(); });
  // The root view reports its window's metrics on Ubuntu Touch only.
  r.addMetricsListener([](const std::string& mediaQuery) {
    if (auto metrics = utMetricsFromMap(nlohmann::json::parse(mediaQuery, nullptr, false)))
      UtRemoteDebug::instance().reportMetrics(*metrics);
  });
  // The launcher is checked once the view is up and again after the stored choices are read;
  // the second call joins the first while it still runs.
  r.addLaunchWork(LaunchPhase::afterView, [](const LaunchContext&) { LinuxLauncherSetup::ensureInstalled().detach(); });
  r.addAfterBootstrap([] { LinuxLauncherSetup::ensureInstalled().detach(); });
}

}  // namespace vantrel
