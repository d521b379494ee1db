/*
 * Connects the process-wide device issue log to the app's state: one provider copies the offline
 * and airplane flags into it, hands it the device facts and a way to upload, then loads the stored
 * entries. The log never gets a fixed sender but a factory, which answers with an empty function
 * while an upload must not go out. Registration keeps this provider and the offline debug log's
 * provider alive for the app's lifetime.
 */
#include "application/device_issue_log_bootstrap.h"

#include "application/core/data/state_inputs.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/device_logs/offline_debug_log.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/app_version.h"
#include "application/core/transport/device_info.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/feature_registry.h"
#include "platform/state/provider_container.h"

namespace vantrel {

// The returned closure shares ownership of the client, so the client lives as long as the sender
// is kept.
CrashReportSend crashReportSender(std::shared_ptr<ApiClient> api) {
  return [api](std::string body) -> platform::Task<void> {
    auto request = api->http().makeRequest(platform::http::Method::post, kCrashReportsPath, {});
    request.rawBody = std::make_shared<const std::string>(std::move(body));
    request.headers["Content-Type"] = "application/json";
    request.sendTimeout = DeviceIssueLog::kUploadTimeout;
    request.receiveTimeout = DeviceIssueLog::kUploadTimeout;
    co_await api->http().send(std::move(request));
  };
}

const platform::state::Provider<DeviceIssueLogBootstrap> deviceIssueLogBootstrapProvider(
    [](platform::state::Ref& ref) {
      auto& log = DeviceIssueLog::instance();
      // The current values are set first; the two listeners below carry the later changes.
      log.setSessionOffline(ref.read(sessionOfflineFlagProvider));
      log.setAirplaneMode(ref.read(airplaneModeProvider));
      ref.listen(sessionOfflineFlagProvider,
                 [](const bool*, const bool& v) { DeviceIssueLog::instance().setSessionOffline(v); });
      ref.listen(airplaneModeProvider, [](const bool*, const bool& v) { DeviceIssueLog::instance().setAirplaneMode(v); });
      // The upload goes out only for a signed-in, online session with a token.
      auto* container = &ref.container();
      // Session and client are read on each call, so a sign-in, a sign-out or a replaced client
      // counts without setting the sender again.
      log.setUploadSender([container]() -> CrashReportSend {
        const auto& session = container->read(sessionProvider);
        if (!session.loggedIn() || session.offline) return {};
        auto api = container->read(apiClientInputProvider);
        if (!api || !api->accessToken()) return {};
        return crashReportSender(api);
      });
      DeviceFacts facts;
      const bool ut = isUbuntuTouchSession();
      facts.appVersion = appVersionLabel();
      facts.platform = DeviceInfo::platformName(ut);
      try {
        // If detection throws, the label keeps its default and the other facts still reach the
        // log.
        facts.deviceLabel = DeviceInfo::detectSync().deviceLabel;
      } catch (...) {
      }
      // Passed as a function, so the label is worked out when the log asks for it and not during
      // set-up.
      facts.clientLabel = [] { return DeviceInfo::clientLabelSync(); };
      log.setDeviceFacts(std::move(facts));
      // The sender holds a raw container pointer and the log is a singleton that outlives this
      // provider; left in place, the sender could read a destroyed container.
      ref.onDispose([] { DeviceIssueLog::instance().setUploadSender({}); });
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
