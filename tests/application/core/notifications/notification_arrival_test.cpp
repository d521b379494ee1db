// Which new messages off the real socket raise a notification: another's message the device did
// not hold yet, once, titled with its sender even before the people list knows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/core/notifications/notification_service.h"
#include "platform/async/clock.h"
#include "tests/application/core/chat/chat_fixture.h"
#include "tests/application/core/notifications/recording_desktop.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;

namespace {

using testsupport::RecordingDesktop;

class NotificationArrivalTest : public testsupport::ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    service().resetForTesting();
    desktop_ = std::make_shared<RecordingDesktop>();
    service().setDesktopNotifications(desktop_);
  }
  void TearDown() override {
    service().unbindIncomingMessages();
    // The real clock is no override (null): it is put back too.
    platform::setClockForTesting(previous_);
    service().resetForTesting();
    service().setDesktopNotifications(nullptr);
    ChatTest::TearDown();
  }
  static vantrel::NotificationService& service() { return vantrel::NotificationService::instance(); }
  // Binds the service with its grace over. The grace is timed on the clock in place at binding:
  // on the real one, its end would lie past the fake clock's on a machine up for over a day.
  void bindPastGrace() {
    platform::blockOn(service().registerToken());
    previous_ = platform::setClockForTesting(&clock_);
    service().bindIncomingMessages(*container_);
    clock_.advance(vantrel::NotificationService::kNotifyGrace + std::chrono::seconds(1));
  }
  // The last message the server holds in `conv`, as it pushes it.
  json lastServerMessage(const std::string& conv) { return serverMessages(conv).back(); }

  platform::FakeClock clock_;
  platform::Clock* previous_ = nullptr;
  std::shared_ptr<RecordingDesktop> desktop_;
};

TEST_F(NotificationArrivalTest, OnlyAnothersMessageNewToTheDeviceIsNotifiedAndItsEventNamesTheSender) {
  signIn();
  const auto conv = newGroup("arrivals");
  bindPastGrace();

  peerSays(conv, "first news");
  ASSERT_TRUE(pumpUntil([&] { return desktop_->shown.size() == 1; }));
  EXPECT_EQ(desktop_->shown[0].body, "first news");
  EXPECT_EQ(desktop_->shown[0].payload, conv);
  const json first = lastServerMessage(conv);

  json own = first;
  own["id"] = "own-" + first["id"].get<std::string>();
  own["senderId"] = meId_;
  own["text"] = "my own words";
  json ghost = first;
  ghost["id"] = "ghost-" + first["id"].get<std::string>();
  ghost["senderId"] = "ghost-user";
  ghost["sender"] = {{"id", "ghost-user"}, {"displayName", "Ghost Writer"}};
  ghost["text"] = "from nowhere";
  // Pushed in this order; a marker after each, so a notification that should not come would have.
  const std::vector<std::pair<const char*, json>> pushes = {
      {"the same message a second time (stored)", first},
      {"the account's own message", own},
      {"a message that does not parse", json{{"id", 7}, {"conversationId", conv}}},
  };
  for (const auto& [what, message] : pushes) {
    push("message:new", {{"message", message}});
    ASSERT_TRUE(pumpUntilDelivered());
    EXPECT_EQ(desktop_->shown.size(), 1u) << what;
  }
  push("message:new", {{"message", ghost}});
  ASSERT_TRUE(pumpUntil([&] { return desktop_->shown.size() == 2; }));
  EXPECT_EQ(desktop_->shown[1].body, "from nowhere");
  EXPECT_EQ(desktop_->shown[1].summary, "Ghost Writer in arrivals") << "the people list has no such user";
  EXPECT_TRUE(platform::blockOn(db_->hasMessageId(ghost["id"])));
}

// A reaction of another to the account's own message is notified, with its reaction as the body;
// a reaction by the account itself, or one its message does not list, is not.
TEST_F(NotificationArrivalTest, AnothersReactionToTheAccountsMessageIsNotified) {
  signIn();
  const auto conv = newGroup("reactions");
  bindPastGrace();

  peerSays(conv, "to react to");
  ASSERT_TRUE(pumpUntil([&] { return desktop_->shown.size() == 1; }));
  json mine = lastServerMessage(conv);
  mine["id"] = "mine-" + mine["id"].get<std::string>();
  mine["senderId"] = meId_;
  const auto reacted = [&](const std::string& by, bool listed) {
    json message = mine;
    message["reactions"] = json::array();
    if (listed) message["reactions"].push_back({{"userId", by}, {"emoji", "👍"}});
    return json{{"message", message}, {"reactedBy", by}, {"emoji", "👍"}};
  };
  const std::vector<std::pair<const char*, json>> quiet = {
      {"the account's own reaction", reacted(meId_, true)},
      {"a reaction the message does not list", reacted(peerId_, false)},
  };
  for (const auto& [what, payload] : quiet) {
    push("message:reacted", payload);
    ASSERT_TRUE(pumpUntilDelivered());
    EXPECT_EQ(desktop_->shown.size(), 1u) << what;
  }
  push("message:reacted", reacted(peerId_, true));
  ASSERT_TRUE(pumpUntil([&] { return desktop_->shown.size() == 2; }));
  const std::string body = desktop_->shown[1].body;
  const std::string tail = " reacted 👍 to your message";
  ASSERT_GT(body.size(), tail.size()) << body;
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
  EXPECT_EQ(desktop_->shown[1].payload, conv);
}

}  // namespace
