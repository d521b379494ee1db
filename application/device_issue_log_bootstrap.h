#pragma once
// Keeps the device issue log's offline and airplane hints current while the root view lives.
#include <memory>

#include "application/core/diagnostics/device_issue_log.h"
#include "platform/state/providers.h"

namespace vantrel {

struct DeviceIssueLogBootstrap {
  bool operator==(const DeviceIssueLogBootstrap&) const = default;
};
// No value; watching it keeps the hints following the session's offline flag and airplane mode.
extern const platform::state::Provider<DeviceIssueLogBootstrap> deviceIssueLogBootstrapProvider;

class ApiClient;
// POSTs an upload body to the crash-report endpoint through `api` (its bearer and version
// header), with a send and a receive time-out of 20 s.
CrashReportSend crashReportSender(std::shared_ptr<ApiClient> api);

class FeatureRegistry;
// Watched for the root view's life.
void registerDeviceIssueLogBootstrap(FeatureRegistry& registry);

}  // namespace vantrel
