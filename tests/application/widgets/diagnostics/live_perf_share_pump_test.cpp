// The HUD's sample pump against the devserver on the fake clock: a batch every 10 s with the
// snapshots of those seconds, a refused batch kept in front while fewer than 40 wait, at most 20
// pending while the server is away, and nothing at all once the monitor is off.
#include <gtest/gtest.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/diagnostics/live_perf_monitor.h"
#include "application/core/transport/api_provider.h"
#include "application/widgets/diagnostics/live_perf_hud.h"
#include "platform/async/clock.h"
#include "platform/state/provider_container.h"
#include "support/devserver_fixture.h"
#include "support/fake_clock_steps.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class LivePerfPumpTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    server_->call("POST", "/api/dev/perf-live", {{"clear", true}});
    clock_.setWallNow(std::chrono::system_clock::now());
    setAppProviderContainerForTesting(&container_);
    auto login = server_->login();
    container_.read(apiProvider)->configure(login["accessToken"].get<std::string>(), std::nullopt);
  }
  void TearDown() override {
    LivePerfMonitor::instance().setActive(false);
    setAppProviderContainerForTesting(nullptr);
    container_.dispose();
  }
  json batches() { return server_->call("GET", "/api/dev/perf-live")["batches"]; }
  bool advance(std::chrono::milliseconds span) { return testsupport::advanceSettled(clock_, span); }

  testsupport::ScopedEnvironment url_{{"VANTREL_SERVER_URL"}, {{"VANTREL_SERVER_URL", server_->url()}}};
  platform::ScopedFakeClock clock_;
  platform::state::ProviderContainer container_;
};

TEST_F(LivePerfPumpTest, SamplesGoEveryTenSecondsAndWaitWhileTheServerIsAway) {
  LivePerfMonitor::instance().setActive(true);
  auto pump = std::make_unique<LivePerfSharePump>();
  ASSERT_TRUE(advance(9500ms));
  EXPECT_TRUE(batches().empty());
  ASSERT_TRUE(advance(500ms));
  auto b = batches();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]["keys"], (json{"version", "device", "samples"}));
  // One snapshot a second; the one made as the monitor went on came before the pump.
  EXPECT_GE(b[0]["body"]["samples"].size(), 9u);
  EXPECT_LE(b[0]["body"]["samples"].size(), 10u);
  EXPECT_EQ(b[0]["body"]["device"].get<std::string>().rfind("linux", 0), 0u);
  ASSERT_TRUE(advance(10000ms));
  EXPECT_EQ(batches().size(), 2u);

  // The server refuses for a while: the pending list keeps the newest 20.
  server_->call("POST", "/api/dev/perf-live", {{"fail", 5}});
  ASSERT_TRUE(advance(50000ms));
  EXPECT_EQ(batches().size(), 2u);
  ASSERT_TRUE(advance(10000ms));
  b = batches();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[2]["body"]["samples"].size(), 20u);

  // Off: no sample, no timer of the monitor.
  pump.reset();
  LivePerfMonitor::instance().setActive(false);
  EXPECT_FALSE(LivePerfMonitor::instance().tickArmed());
  ASSERT_TRUE(advance(30000ms));
  EXPECT_EQ(batches().size(), 3u);
}

}  // namespace
}  // namespace vantrel
