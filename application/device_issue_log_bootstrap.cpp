#include "application/device_issue_log_bootstrap.h"

#include "application/core/data/state_inputs.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/diagnostics/offline_debug_log.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/feature_registry.h"
#include "platform/state/provider_container.h"

namespace vantrel {

const platform::state::Provider<DeviceIssueLogBootstrap> deviceIssueLogBootstrapProvider(
    [](platform::state::Ref& ref) {
      auto& log = DeviceIssueLog::instance();
      log.setSessionOffline(ref.read(sessionOfflineFlagProvider));
      log.setAirplaneMode(ref.read(airplaneModeProvider));
      ref.listen(sessionOfflineFlagProvider,
                 [](const bool*, const bool& v) { DeviceIssueLog::instance().setSessionOffline(v); });
      ref.listen(airplaneModeProvider, [](const bool*, const bool& v) { DeviceIssueLog::instance().setAirplaneMode(v); });
      // The upload goes out only for a signed-in, online session with a token.
      auto* container = &ref.container();
      log.setUploadClientSource([container]() -> std::shared_ptr<ApiClient> {
        const auto& session = container->read(sessionProvider);
        if (!session.loggedIn() || session.offline) return nullptr;
        return container->read(apiClientInputProvider);
      });
      ref.onDispose([] { DeviceIssueLog::instance().setUploadClientSource({}); });
      // The stored entries join what was recorded since the start.
      log.load();
      return DeviceIssueLogBootstrap{};
    },
    {.name = "deviceIssueLogBootstrap"});

void registerDeviceIssueLogBootstrap(FeatureRegistry& r) {
  r.addServiceWatch("deviceIssueLogBootstrapProvider", ServiceWatchScope::appLifetime,
                    [](platform::state::ProviderContainer& c) { return keepAlive(c, deviceIssueLogBootstrapProvider); });
  r.addServiceWatch("offlineDebugLogBootstrapProvider", ServiceWatchScope::appLifetime,
                    [](platform::state::ProviderContainer& c) { return keepAlive(c, offlineDebugLogBootstrapProvider); });
}

}  // namespace vantrel
