// The controller's timers on the fake clock against the development server: the open
// watchdog, the empty-history reloads and the decrypt retry passes.
#include "application/core/chat/chat_controller.h"

#include <map>

#include "application/core/chat/e2e_service.h"
#include "tests/application/core/chat/chat_fixture.h"
#include "support/fake_clock_steps.h"
#include "support/log_capture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

class ChatTimingTest : public testsupport::ChatTest {
 protected:
  void TearDown() override {
    server_->call("POST", "/api/dev/pause", {{"on", false}});
    server_->call("POST", "/api/dev/chat/reset-faults");
    testsupport::ChatTest::TearDown();
  }
  int historyGets(const std::string& id) {
    const json log = server_->call("GET", "/api/dev/requests");
    int n = 0;
    for (const auto& r : log["requests"])
      if (r["method"] == "GET" && r["path"] == "/api/conversations/" + id + "/messages") ++n;
    return n;
  }
  // Moves fake time on from timer to timer, letting real I/O answer in between.
  void step(platform::FakeClock& clock, std::chrono::milliseconds span) {
    ASSERT_TRUE(testsupport::advanceSettled(clock, span)) << "a request did not get its answer";
  }
};

TEST_F(ChatTimingTest, TheOpenWatchdogClearsTheLoaderAfter8SecondsOnce) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  LogCapture log;
  platform::ScopedFakeClock clock;
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  chat(conv);
  pumpFor(100ms);
  clock.advance(7900ms);
  EXPECT_TRUE(state(conv).loading);
  clock.advance(200ms);
  EXPECT_FALSE(state(conv).loading);
  clock.advance(30s);
  EXPECT_EQ(log.count("ChatController(" + conv + ") open watchdog: clearing loader"), 1u);
}

TEST_F(ChatTimingTest, AnEmptyHistoryIsReloadedAfter2_5_12And25SecondsThenLeftAlone) {
  signIn("demo1@example.com", false);
  const auto expected = newGroup("expects history");
  seed(expected, 1, std::chrono::system_clock::now() - 1min, 1000);  // the list has last-message data
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  const auto gone = newGroup("gone");
  server_->call("POST", "/api/dev/chat/http-faults",
                {{"method", "GET"}, {"path", "/api/conversations/" + expected + "/messages"}, {"statuses", std::vector<int>(6, 500)}});
  server_->call("POST", "/api/dev/chat/http-faults",
                {{"method", "GET"}, {"path", "/api/conversations/" + gone + "/messages"}, {"statuses", {404}}});
  server_->call("POST", "/api/dev/reset-log");
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  chat(expected);
  chat(gone);
  ASSERT_TRUE(pumpUntil([&] { return historyGets(expected) == 1 && historyGets(gone) == 1; }));
  const std::pair<std::chrono::milliseconds, int> schedule[] = {{1900ms, 1}, {200ms, 2}, {5000ms, 3},
                                                               {12000ms, 4}, {25000ms, 5}, {60000ms, 5}};
  for (const auto& [span, gets] : schedule) {
    step(clock, span);
    EXPECT_EQ(historyGets(expected), gets);
  }
  EXPECT_TRUE(state(expected).messages.empty());
  EXPECT_FALSE(state(expected).loading);
  EXPECT_EQ(historyGets(gone), 1);  // a 404 is not retried
}

// Stands in for the end-to-end service (not built yet): it opens a message on a given attempt
// and records one id as a permanent failure.
class ScriptedE2e : public vantrel::E2eService {
 public:
  std::map<std::string, int> attempts;
  std::map<std::string, int> opensOnAttempt;
  std::string permanent;
  platform::Task<vantrel::Message> decryptIncoming(vantrel::Message m, std::string) override {
    const int n = ++attempts[m.id];
    if (auto it = opensOnAttempt.find(m.ciphertext.value_or("")); it != opensOnAttempt.end() && n >= it->second)
      m.text = "opened " + *m.ciphertext;
    co_return m;
  }
  bool shouldSkipDecryptRetry(const std::string& id) const override { return id == permanent; }
};

// Every pass tries all the sealed messages, so one that never opens holds up none of the others;
// while a pass opens nothing the next comes later (800 ms, doubling). A message the service holds
// as unopenable is left alone until its keys change, and then tried at once.
TEST_F(ChatTimingTest, UndecryptedMessagesAreRetriedTogetherAndLessOftenWhileNothingOpens) {
  signIn();
  const auto conv = newGroup();
  auto e2e = std::make_shared<ScriptedE2e>();
  e2e->opensOnAttempt = {{"late", 4}, {"other", 3}};
  platform::state::notifierOf(*container_, vantrel::e2eServiceProvider).set(e2e);
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  auto& c = chat(conv);
  ASSERT_TRUE(pumpUntil([&] { return !state(conv).loading && !c.reloadRunning(); }));
  auto peerSends = [&](const std::string& ciphertext) {
    server_->call("POST", "/api/dev/chat/as-user",
                  {{"email", "demo2@example.com"},
                   {"event", "message:send"},
                   {"payload", {{"conversationId", conv}, {"type", "text"}, {"encrypted", true},
                                {"ciphertext", ciphertext}, {"e2eHeader", {{"v", 1}}}}}});
  };
  peerSends("never");
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.size() == 1; }));
  const auto neverId = state(conv).messages[0].id;
  e2e->permanent = neverId;  // held as unopenable
  peerSends("other");
  peerSends("late");
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.size() == 3; }));
  const auto lateId = state(conv).messages[0].id;
  const auto otherId = state(conv).messages[1].id;
  EXPECT_FALSE(state(conv).messages[0].text.has_value());
  EXPECT_TRUE(c.decryptRetryPending());

  // Both were tried twice on arrival; the first pass tries both, and "other" opens.
  step(clock, 800ms);
  EXPECT_EQ(e2e->attempts[lateId], 3);
  EXPECT_EQ(e2e->attempts[otherId], 3);
  EXPECT_EQ(state(conv).messages[1].text, "opened other");
  step(clock, 800ms);
  EXPECT_EQ(state(conv).messages[0].text, "opened late");
  step(clock, 5s);
  EXPECT_FALSE(c.decryptRetryPending());  // only the held one is left: no more passes
  EXPECT_EQ(e2e->attempts[neverId], 2);
  ASSERT_TRUE(pumpUntil([&] {
    auto row = platform::blockOn(db_->loadMessageById(lateId));
    return row && row->value("text", "") == "opened late";
  }));

  // Its keys changed: tried at once, then after 1.6 s and 3.2 s while it does not open.
  e2e->permanent.clear();
  platform::state::notifierOf(*container_, vantrel::e2eDecryptKeysChangedProvider).bump();
  ASSERT_TRUE(pumpUntil([&] { return e2e->attempts[neverId] == 3; }));
  const std::pair<std::chrono::milliseconds, int> schedule[] = {{1500ms, 3}, {200ms, 4}, {3000ms, 4}, {300ms, 5}};
  for (const auto& [span, attempts] : schedule) {
    step(clock, span);
    EXPECT_EQ(e2e->attempts[neverId], attempts);
  }
  EXPECT_TRUE(c.decryptRetryPending());
}

}  // namespace
