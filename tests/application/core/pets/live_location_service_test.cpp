// Live location shares against the development server's realtime events.
#include <gtest/gtest.h>

#include <cmath>

#include "application/core/pets/live_location_service.h"
#include "application/core/transport/socket_service.h"
#include "platform/async/clock.h"
#include "tests/application/core/chat/chat_fixture.h"
#include "tests/application/core/pets/fake_device_location.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testsupport::pumpUntil;

using FakeLocation = testsupport::FakeDeviceLocation;

class LiveLocationTest : public testsupport::ChatTest {
 protected:
  void SetUp() override {
    // The base has to run first, since the lines after it use the container and the sign-in that
    // it provides.
    ChatTest::SetUp();
    signIn();
    platform::state::notifierOf(*container_, deviceLocationSourceProvider).set(fake_);
  }
  LiveLocationService& service() { return *container_->read(liveLocationServiceProvider); }
  // Asks the development server for its own record of the shares, so the tests see what arrived
  // and not what the service believes it sent.
  nlohmann::json sessions() { return server_->call("GET", "/api/dev/live-locations")["sessions"]; }
  nlohmann::json session(const std::string& id) {
    for (const auto& s : sessions())
      if (s["sessionId"] == id) return s;
    // Becomes a JSON null. Reading a key of it gives null again, which equals no number or true,
    // so a wait on a session not yet known simply goes on.
    return nullptr;
  }
  std::optional<LocationInfo> shownLocation(const std::string& conv, const std::string& messageId) {
    for (const auto& m : state(conv).messages)
      if (m.id == messageId) return m.location;
    return std::nullopt;
  }

  // Shared with the provider, so a test can move the device or refuse access after the service has
  // started using it.
  std::shared_ptr<FakeLocation> fake_ = std::make_shared<FakeLocation>();
};

TEST_F(LiveLocationTest, StartUpdatesResendsAndStopReachTheServerAndTheChat) {
  // Created before the share starts, so that its resend and expiry timers move only when the test
  // advances the clock.
  platform::ScopedFakeClock clock;
  const std::string id = newGroup("live");
  open(id);
  fake_->next = PositionFix{.lat = 47.5, .lng = 19.04, .altitude = 0, .accuracy = 5, .speed = 0, .heading = 0};
  auto started = platform::blockOn(service().start(id, 900s), 30s);
  ASSERT_TRUE(started);
  const std::string sid = (*started)["location"].value("sessionId", "");
  ASSERT_FALSE(sid.empty());
  EXPECT_EQ((*started)["location"]["isLive"], true);
  EXPECT_TRUE(service().isSharing(id));
  const auto start = session(sid)["start"];
  // Speed and heading were zero and are therefore missing here, while the zero altitude is sent.
  EXPECT_EQ(start, (nlohmann::json{{"conversationId", id}, {"durationSec", 900}, {"lat", 47.5}, {"lng", 19.04},
                                   {"label", "Live location"}, {"accuracy", 5.0}, {"altitude", 0.0}}));

  // The first fix goes at once; one a moment later only replaces the last position.
  fake_->move(47.6, 19.1);
  ASSERT_TRUE(pumpUntil([&] { return session(sid)["updates"] == 1; }));
  EXPECT_EQ(session(sid)["last"], (nlohmann::json{{"sessionId", sid}, {"lat", 47.6}, {"lng", 19.1}, {"accuracy", 4.0}}));
  fake_->move(47.7, 19.2);
  // Lets all pending work finish first; otherwise the count could still be 1 merely because a
  // second update was on its way.
  EXPECT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(session(sid)["updates"], 1);
  // Standing still: the resend sends the last position after 5 s.
  clock.advance(5000ms);
  ASSERT_TRUE(pumpUntil([&] { return session(sid)["updates"] == 2; }));
  // The fix held back earlier was not lost: it became the last position, and the resend carries
  // it.
  EXPECT_EQ(session(sid)["last"]["lat"], 47.7);
  const std::string messageId = (*started)["id"];
  // The update also has to travel back from the server into the chat's message, which takes a
  // moment longer than reaching the server.
  ASSERT_TRUE(pumpUntil([&] {
    auto loc = shownLocation(id, messageId);
    return loc && loc->lat == 47.7;
  }));

  platform::blockOn(service().stopConversation(id), 30s);
  EXPECT_FALSE(service().isSharing(id));
  EXPECT_EQ(session(sid)["stopped"], true);
  ASSERT_TRUE(pumpUntil([&] {
    auto loc = shownLocation(id, messageId);
    return loc && loc->endedAt.has_value();
  }));
  // Nothing runs on after the stop.
  clock.advance(10000ms);
  // Ten seconds would have allowed two more resends, so a count still at 2 shows that the timer
  // went with the share.
  EXPECT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(session(sid)["updates"], 2);
}

TEST_F(LiveLocationTest, TheShareEndsAtItsDurationAndAFreshServiceStillStopsAnOldSession) {
  platform::ScopedFakeClock clock;
  const std::string id = newGroup("expiry");
  open(id);
  fake_->next = PositionFix{.lat = 1, .lng = 2};
  auto started = platform::blockOn(service().start(id, 12s), 30s);
  ASSERT_TRUE(started);
  const std::string sid = (*started)["location"]["sessionId"];
  // One jump passes the resends at 5 and 10 seconds and the end at 12. The device never moves in
  // this test, so no update comes from a new fix.
  clock.advance(12000ms);
  ASSERT_TRUE(pumpUntil([&] { return session(sid)["stopped"] == true; }));
  EXPECT_FALSE(service().isSharing(id));
  // Two resends (at 5 and 10 s) went before the end.
  EXPECT_EQ(session(sid)["updates"], 2);

  // A share from before a restart: a service that never held it stops it by its id.
  auto again = platform::blockOn(service().start(id, 900s), 30s);
  ASSERT_TRUE(again);
  const std::string sid2 = (*again)["location"]["sessionId"];
  // This instance did not start the share and has no state for it; the session id alone must be
  // enough for the server.
  LiveLocationService fresh(*container_);
  platform::blockOn(fresh.stopSession(sid2), 30s);
  EXPECT_EQ(session(sid2)["stopped"], true);
  ASSERT_TRUE(pumpUntil([&] {
    auto loc = shownLocation(id, (*again)["id"]);
    return loc && loc->endedAt.has_value();
  }));
  // The share was started through the shared service, so it is ended there as well.
  platform::blockOn(service().stopConversation(id), 30s);
}

TEST_F(LiveLocationTest, WhileOfflineFixesWaitAndTheReconnectSendsTheLastOneAtOnce) {
  const std::string id = newGroup("reconnect");
  open(id);
  fake_->next = PositionFix{.lat = 10, .lng = 20};
  auto started = platform::blockOn(service().start(id, 900s), 30s);
  ASSERT_TRUE(started);
  const std::string sid = (*started)["location"]["sessionId"];
  auto socket = container_->read(socketProvider);
  socket->disconnect();
  // The moves below count as offline only once the socket has really dropped.
  ASSERT_TRUE(pumpUntil([&] { return !socket->isConnected(); }));
  fake_->move(11, 21);
  fake_->move(12, 22);
  EXPECT_TRUE(testsupport::pumpUntilIdle());
  // Nothing may reach the server yet, and of the two fixes just the later one is to be kept.
  EXPECT_EQ(session(sid)["updates"], 0);
  socket->connect(token_);
  // At least one and not exactly one: real time runs here, so a regular resend may follow the one
  // sent on reconnect.
  ASSERT_TRUE(pumpUntil([&] { return session(sid)["updates"] >= 1; }));
  EXPECT_EQ(session(sid)["last"]["lat"], 12);
  platform::blockOn(service().stopConversation(id), 30s);
}

TEST_F(LiveLocationTest, ARefusalOrAnUnusableFixStartsNothing) {
  const std::string id = newGroup("refused");
  open(id);
  fake_->denied = true;
  // A refused permission is an ordinary outcome and gives an empty result, as does a fix without a
  // usable latitude below. Neither throws.
  EXPECT_FALSE(platform::blockOn(service().start(id, 900s), 30s));
  fake_->denied = false;
  fake_->next = PositionFix{.lat = NAN, .lng = 2};
  EXPECT_FALSE(platform::blockOn(service().start(id, 900s), 30s));
  // A source that fails otherwise reaches the caller.
  fake_->next.reset();
  // With no fix set the fake throws, and start passes that on instead of turning it into an empty
  // result.
  EXPECT_THROW(platform::blockOn(service().start(id, 900s), 30s), std::runtime_error);
  EXPECT_FALSE(service().isSharing(id));
  // The server may still list shares from other tests, so the check is that none belongs to this
  // group, not that the list is empty.
  EXPECT_TRUE(sessions().empty() || [&] {
    for (const auto& s : sessions())
      if (s["conversationId"] == id) return false;
    return true;
  }());
}

}  // namespace
}  // namespace vantrel
