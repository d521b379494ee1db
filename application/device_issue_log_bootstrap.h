#pragma once
// Keeps the device issue log's offline and airplane hints current while the root view lives.
#include "platform/state/providers.h"

namespace vantrel {

struct DeviceIssueLogBootstrap {
  bool operator==(const DeviceIssueLogBootstrap&) const = default;
};
// No value; watching it keeps the hints following the session's offline flag and airplane mode.
extern const platform::state::Provider<DeviceIssueLogBootstrap> deviceIssueLogBootstrapProvider;

class FeatureRegistry;
// Watched for the root view's life.
void registerDeviceIssueLogBootstrap(FeatureRegistry& registry);

}  // namespace vantrel
