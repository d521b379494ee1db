#pragma once
// How many entries of the device issue log deserve the user's look: slow frames and the offline
// escalation are noise for the user, everything else counts.
#include <vector>

#include "application/core/diagnostics/device_issue_log.h"
#include "platform/state/providers.h"

namespace vantrel {

bool deviceIssueIsActionable(const IssueLogEntry& entry);
int actionableDeviceIssueCount(const std::vector<IssueLogEntry>& entries);

// Follows the process-wide log; a change is published after the current frame, so a record made
// inside another provider's build does not publish in the middle of it.
class ActionableDeviceIssueCountNotifier : public platform::state::Notifier<int> {
 public:
  int build() override;

 private:
  int listener_ = 0;
};
extern const platform::state::NotifierProvider<ActionableDeviceIssueCountNotifier> actionableDeviceIssueCountProvider;

}  // namespace vantrel
