#include "application/device_issue_log_bootstrap.h"

#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/network/network_reachability.h"
#include "application/core/shell/feature_registry.h"

namespace vantrel {

const platform::state::Provider<DeviceIssueLogBootstrap> deviceIssueLogBootstrapProvider(
    [](platform::state::Ref& ref) {
      auto& log = DeviceIssueLog::instance();
      log.setSessionOffline(ref.read(sessionOfflineFlagProvider));
      log.setAirplaneMode(ref.read(airplaneModeProvider));
      ref.listen(sessionOfflineFlagProvider,
                 [](const bool*, const bool& v) { DeviceIssueLog::instance().setSessionOffline(v); });
      ref.listen(airplaneModeProvider, [](const bool*, const bool& v) { DeviceIssueLog::instance().setAirplaneMode(v); });
      return DeviceIssueLogBootstrap{};
    },
    {.name = "deviceIssueLogBootstrap"});

void registerDeviceIssueLogBootstrap(FeatureRegistry& r) {
  r.addServiceWatch("deviceIssueLogBootstrapProvider", ServiceWatchScope::appLifetime,
                    [](platform::state::ProviderContainer& c) { return keepAlive(c, deviceIssueLogBootstrapProvider); });
}

}  // namespace vantrel
