// Nudges against the development server: the other member hears one, a second within 30 s is
// held back on this device, the server's own cooldown also counts, and without a socket or
// membership nothing is claimed as sent.
#include "application/core/nudges/chat_nudge.h"

#include <gtest/gtest.h>

#include "platform/async/clock.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace {

using namespace std::chrono_literals;
using vantrel::NudgeOutcome;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

class ChatNudgeTest : public testsupport::ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    vantrel::resetNudgeCooldownsForTesting();
  }
  void TearDown() override {
    vantrel::resetNudgeCooldownsForTesting();
    ChatTest::TearDown();
  }
  NudgeOutcome nudge(const std::string& conv) {
    return platform::blockOn(vantrel::sendChatNudge(*container_, conv), 10s);
  }
};

TEST_F(ChatNudgeTest, TheOtherMemberHearsItAndTheCooldownsHoldTheNextOne) {
  signIn();
  const auto conv = newGroup("nudges");
  connectOther();
  int heard = 0;
  auto sub = other_->events("nudge:received").listen([&](const nlohmann::json& p) {
    if (p.value("conversationId", "") == conv) ++heard;
  });
  platform::ScopedFakeClock clock;
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::socketProvider)->isConnected(); }));

  EXPECT_EQ(nudge(conv), NudgeOutcome::sent);
  ASSERT_TRUE(pumpUntil([&] { return heard == 1; }));
  ASSERT_TRUE(vantrel::nudgeCooldownLeft(conv));
  EXPECT_LE(*vantrel::nudgeCooldownLeft(conv), 30s);
  EXPECT_EQ(vantrel::nudgeCooldownText(29'001ms, false), "You can nudge again in 30 s");

  // Within the local cooldown nothing goes out.
  server_->call("POST", "/api/dev/reset-log");
  EXPECT_EQ(nudge(conv), NudgeOutcome::coolingDown);
  // Past it on this device's clock, the server still counts its own 30 s: its answer is a cooldown
  // too, not a failure, and starts a new local one.
  clock.advance(31s);
  EXPECT_FALSE(vantrel::nudgeCooldownLeft(conv));
  EXPECT_EQ(nudge(conv), NudgeOutcome::coolingDown);
  EXPECT_TRUE(vantrel::nudgeCooldownLeft(conv));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(heard, 1);
}

TEST_F(ChatNudgeTest, WithoutASocketOrMembershipNothingCountsAsSent) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup("offline nudges");
  EXPECT_EQ(nudge(conv), NudgeOutcome::notConnected);
  EXPECT_FALSE(vantrel::nudgeCooldownLeft(conv));

  auto socket = container_->read(vantrel::socketProvider);
  socket->setServerOrigin(server_->url());
  socket->setClientLabelSource([] { return std::string("Vantrel test"); });
  socket->connect(token_);
  ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
  EXPECT_EQ(nudge("no-such-conversation"), NudgeOutcome::failed);
  EXPECT_FALSE(vantrel::nudgeCooldownLeft("no-such-conversation"));
}

}  // namespace
