// Stopping a live location share from its message against the development server: the ended
// message comes back into the chat at once; another user's share and a message without a
// session are left alone.
#include "application/core/pets/live_location_service.h"

#include <gtest/gtest.h>

#include "tests/application/core/chat/chat_fixture.h"

namespace {

using namespace std::chrono_literals;
using testsupport::pumpUntil;

class LiveLocationStopTest : public testsupport::ChatTest {
 protected:
  std::string shareAs(const std::string& email, const std::string& conv, const std::string& session) {
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", email},
                              {"event", "message:send"},
                              {"payload",
                               {{"conversationId", conv},
                                {"type", "location"},
                                {"location", {{"lat", 47.5}, {"lng", 19.05}, {"label", "Live location"}, {"isLive", true},
                                              {"sessionId", session}}}}}});
    return ack["message"]["id"].get<std::string>();
  }
  const vantrel::Message* find(const std::string& conv, const std::string& id) {
    for (const auto& m : state(conv).messages)
      if (m.id == id) return &m;
    return nullptr;
  }
  bool activeIn(const std::string& conv, const std::string& id) {
    const auto* m = find(conv, id);
    return m && m->location && m->location->isLiveActive();
  }
  void stop(const std::string& conv, std::optional<std::string> session) {
    platform::blockOn(vantrel::stopLiveLocationForMessage(*container_, conv, std::move(session)), 10s);
  }
};

TEST_F(LiveLocationStopTest, TheOwnShareEndsAndItsMessageFollowsAtOnce) {
  signIn();
  const auto conv = newGroup("live");
  open(conv);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::socketProvider)->isConnected(); }));
  const auto mine = shareAs("demo1@example.com", conv, "live-42");
  const auto theirs = shareAs("demo2@example.com", conv, "live-peer");
  ASSERT_TRUE(pumpUntil([&] { return activeIn(conv, mine) && activeIn(conv, theirs); }));

  // No session: nothing of this device's runs there.
  stop(conv, std::nullopt);
  stop(conv, std::string());
  EXPECT_TRUE(activeIn(conv, mine));

  // Another user's share: the server refuses, and the message stays as it is.
  stop(conv, std::string("live-peer"));
  EXPECT_TRUE(activeIn(conv, theirs));

  stop(conv, std::string("live-42"));
  EXPECT_FALSE(activeIn(conv, mine));  // merged from the answer, before any push
  ASSERT_NE(find(conv, mine), nullptr);
  EXPECT_TRUE(find(conv, mine)->location->endedAt.has_value());
  bool ended = false;
  for (const auto& m : serverMessages(conv))
    if (m["id"] == mine) ended = m["location"].contains("endedAt");
  EXPECT_TRUE(ended);
  // An unknown session is swallowed too.
  stop(conv, std::string("no-such-session"));
  EXPECT_TRUE(activeIn(conv, theirs));
}

}  // namespace
