// The count of issue-log entries worth the user's look, and its provider following the log.
#include "application/core/diagnostics/device_issue_counts.h"

#include <gtest/gtest.h>
#include <glib.h>

#include "platform/state/state.h"

namespace vantrel {
namespace {

// Works on the one process-wide log, so it is emptied before and after each test; entries left
// behind would shift the next count.
class IssueCountTest : public ::testing::Test {
 protected:
  void SetUp() override { DeviceIssueLog::instance().clear(); }
  void TearDown() override { DeviceIssueLog::instance().clear(); }
};

TEST_F(IssueCountTest, SlowFramesAndTheOfflineEscalationDoNotCount) {
  struct Case {
    std::vector<const char*> sources;
    int count;
  } cases[] = {
      {{}, 0},
      {{"slow_frame", "stuck_offline_escalation"}, 0},
      {{"slow_frame", "api_error"}, 1},
      {{"api_error", "zone_error", "framework_error"}, 3},
  };
  for (const auto& c : cases) {
    std::vector<IssueLogEntry> entries;
    // Only the source is filled in, so the count is decided by source alone: slow_frame plus
    // api_error gives 1.
    for (const char* s : c.sources) entries.push_back(IssueLogEntry{.source = s});
    EXPECT_EQ(actionableDeviceIssueCount(entries), c.count) << c.sources.size();
  }
}

TEST_F(IssueCountTest, ProviderFollowsTheLogAfterTheFrame) {
  platform::state::ProviderContainer container;
  std::vector<int> seen;
  // The listener gets the previous and the new value and is not called on subscribing, which is
  // why seen has no leading 0 at the end.
  auto sub = container.listen(actionableDeviceIssueCountProvider, [&](const int*, const int& n) { seen.push_back(n); });
  EXPECT_EQ(container.read(actionableDeviceIssueCountProvider), 0);
  auto& log = DeviceIssueLog::instance();
  log.record("slow_frame", "frame took 80 ms", nlohmann::json::object(), "slow");
  log.record("api_error", "500 on /api/x", nlohmann::json::object(), "x");
  log.record("api_error", "500 on /api/x", nlohmann::json::object(), "x");  // the same entry, counted once
  EXPECT_EQ(container.read(actionableDeviceIssueCountProvider), 0) << "published after the frame, not inside record";
  // Publishing waits for the GLib main loop, so the test pumps it without blocking and sleeps 1 ms
  // when idle. The 200 rounds bound the wait: a value that never comes fails the check below
  // instead of hanging.
  for (int i = 0; i < 200 && container.read(actionableDeviceIssueCountProvider) != 1; ++i)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  EXPECT_EQ(container.read(actionableDeviceIssueCountProvider), 1);
  log.clear();
  for (int i = 0; i < 200 && container.read(actionableDeviceIssueCountProvider) != 0; ++i)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  EXPECT_EQ(container.read(actionableDeviceIssueCountProvider), 0);
  // Three records gave a single notification, 1, and the clear gave 0.
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  container.dispose();
  // Recording into the log must still work once its listener is disposed; the loop then runs
  // whatever is still queued.
  log.record("api_error", "after the container went", nlohmann::json::object(), "late");
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace
}  // namespace vantrel
