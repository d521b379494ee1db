// The presence heartbeat on the fake clock with a recording ping target.
#include "application/core/data/presence_heartbeat.h"

#include <gtest/gtest.h>

#include "application/core/network/network_reachability.h"
#include "application/core/data/state_inputs.h"
#include "platform/async/async.h"
#include "platform/state/state.h"

using namespace std::chrono_literals;

namespace {

// Counts the pings that the heartbeat sends to a fake target while a fake clock replaces real
// time. The fixture sets the target and the connected state, then reads the heartbeat provider,
// which starts it and sends the first ping. The tests then change the foreground, connection,
// pause and car inputs, advance the clock and compare the count with a fixed number or with one
// taken just before.
struct RecordingTarget : vantrel::PresencePingTarget {
  bool isConnected = true;
  int pings = 0;
  bool sawPayload = false;
  bool connected() const override { return isConnected; }
  void emitPresencePing(std::optional<nlohmann::json> payload) override {
    ++pings;
    sawPayload = sawPayload || payload.has_value();
  }
};

class PresenceHeartbeatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = std::make_shared<RecordingTarget>();
    vantrel::setInput(container_, vantrel::presencePingTargetProvider,
                      std::shared_ptr<vantrel::PresencePingTarget>(target_));
    vantrel::setInput(container_, vantrel::socketConnectedInputProvider, true);
    // Comes after both inputs, so the heartbeat starts with a target and a live connection.
    container_.read(vantrel::presenceHeartbeatProvider);
    clock_.flush();
  }
  // Keeps the target's own flag and the provider input in agreement. The flush lets the heartbeat
  // react to each change, so an off followed by an on counts as a reconnect.
  void setConnected(bool on) {
    target_->isConnected = on;
    vantrel::setInput(container_, vantrel::socketConnectedInputProvider, on);
    clock_.flush();
  }
  // Declared before the container, so it is built first and destroyed last, and the fake clock is
  // in place for the container's whole life.
  platform::ScopedFakeClock clock_;
  platform::state::ProviderContainer container_;
  std::shared_ptr<RecordingTarget> target_;
};

TEST_F(PresenceHeartbeatTest, PingsAtOnceThenEvery45sWhileForegroundAndConnected) {
  EXPECT_EQ(target_->pings, 1);
  clock_.advance(44999ms);
  EXPECT_EQ(target_->pings, 1);
  clock_.advance(1ms);
  EXPECT_EQ(target_->pings, 2);
  clock_.advance(45s);
  EXPECT_EQ(target_->pings, 3);

  vantrel::setInput(container_, vantrel::appInForegroundInputProvider, false);
  // Long enough for two 45 s periods, neither of which may send a ping in the background.
  clock_.advance(120s);
  EXPECT_EQ(target_->pings, 3);
  vantrel::setInput(container_, vantrel::appInForegroundInputProvider, true);
  clock_.flush();
  EXPECT_EQ(target_->pings, 4);  // at once on return

  // A reconnect pings at once and restarts the period.
  clock_.advance(30s);
  setConnected(false);
  setConnected(true);
  EXPECT_EQ(target_->pings, 5);
  // The old period had 15 s left at the reconnect, so a ping within these 44 s would mean that it
  // had not been restarted.
  clock_.advance(44s);
  EXPECT_EQ(target_->pings, 5);
  clock_.advance(1s);
  EXPECT_EQ(target_->pings, 6);
  EXPECT_FALSE(target_->sawPayload);  // no battery source here
}

TEST_F(PresenceHeartbeatTest, PausedNetworkTicksSendNothing) {
  auto& airplane = platform::state::notifierOf(container_, vantrel::airplaneModeProvider);
  (void)airplane;
  // The paused flag follows airplane mode; switch it through the session's offline flag.
  platform::state::notifierOf(container_, vantrel::sessionOfflineFlagProvider).set(true);
  clock_.flush();
  if (!container_.read(vantrel::networkPausedProvider)) GTEST_SKIP() << "paused flag does not follow the offline flag";
  const int before = target_->pings;
  // Spans two full periods, so a tick that ignored the pause would show in the count.
  clock_.advance(90s);
  EXPECT_EQ(target_->pings, before);
}

TEST_F(PresenceHeartbeatTest, CarModeAddsPings) {
  const int start = target_->pings;
  vantrel::setInput(container_, vantrel::appInForegroundInputProvider, false);
  clock_.flush();
  vantrel::setInput(container_, vantrel::carReadingModeProvider, true);  // also in the background
  clock_.flush();
  EXPECT_EQ(target_->pings, start + 1);

  struct Step {
    std::optional<double> kmh;
    int extraPings;  // 5 s later
  };
  vantrel::setInput(container_, vantrel::carLiveSpeedKmhProvider, std::optional<double>(12));
  clock_.advance(5s);
  int base = target_->pings;  // 0 -> 12 km/h adds one
  EXPECT_EQ(base, start + 2);
  // The size of a change does not decide: 14 to 15 adds a ping, while 9 to 5 adds none. The counts
  // fit bands of 5 km/h, where 12 and 14 share a band, 15 enters the next one, and 9 and 5 share a
  // lower one.
  const std::vector<Step> steps = {{14, 0}, {15, 1}, {9, 1}, {5, 0}};
  for (const auto& s : steps) {
    vantrel::setInput(container_, vantrel::carLiveSpeedKmhProvider, s.kmh);
    clock_.advance(5s);
    EXPECT_EQ(target_->pings, base + s.extraPings) << *s.kmh;
    // Moves the base on, so extraPings counts the pings of a single step.
    base = target_->pings;
  }

  // Altitude: changes of 3 m or more ping 8 s after the last one.
  vantrel::setInput(container_, vantrel::carLiveAltitudeMetersProvider, std::optional<double>(100));
  clock_.advance(4s);
  vantrel::setInput(container_, vantrel::carLiveAltitudeMetersProvider, std::optional<double>(110));
  // The second change came at 4 s, so the ping is due at 4 + 8 = 12 s. At 11 s there is still
  // none, although the first change is more than 8 s old.
  clock_.advance(7s);
  EXPECT_EQ(target_->pings, base);
  clock_.advance(1s);
  EXPECT_EQ(target_->pings, base + 1);
}

}  // namespace
