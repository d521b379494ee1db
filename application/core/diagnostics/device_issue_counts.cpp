/*
 * Boils the issue log down to one number for the user, and recounts it from the log's current
 * entries after a change instead of keeping a running total.
 */
#include "application/core/diagnostics/device_issue_counts.h"

#include <algorithm>

namespace vantrel {

bool deviceIssueIsActionable(const IssueLogEntry& e) {
  return e.source != "slow_frame" && e.source != "stuck_offline_escalation";
}

int actionableDeviceIssueCount(const std::vector<IssueLogEntry>& entries) {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), deviceIssueIsActionable));
}

int ActionableDeviceIssueCountNotifier::build() {
  auto& log = DeviceIssueLog::instance();
  if (listener_ == 0) {
    listener_ = log.addChangeListener([this] {
      // Taken when the change arrives and tested when the deferred call runs: a dispose in between
      // must keep setState from reaching a notifier that is gone.
      auto alive = lifetime();
      platform::state::addPostFrameCallback(
          [this] { setState(actionableDeviceIssueCount(DeviceIssueLog::instance().entries())); },
          [this, alive] { return !alive.expired() && mounted(); });
    });
    ref().onDispose([this] {
      DeviceIssueLog::instance().removeChangeListener(listener_);
      listener_ = 0;
    });
  }
  return actionableDeviceIssueCount(log.entries());
}

const platform::state::NotifierProvider<ActionableDeviceIssueCountNotifier> actionableDeviceIssueCountProvider(
    {.name = "actionableDeviceIssueCount"});

}  // namespace vantrel
