// SocketService against the real socket.io server of the devserver.
#include "application/core/transport/socket_service.h"

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "application/core/errors/app_errors.h"
#include "application/core/diagnostics/live_perf_monitor.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "tests/platform/socketio/pump.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using testsupport::DevServer;
using vantrel::SocketService;

namespace {

// Records what a service reports.
struct Watch {
  std::vector<bool> changes;
  std::vector<std::string> logs;
  std::vector<std::string> connectErrors;
  platform::Subscription sub;

  explicit Watch(SocketService& s) {
    sub = s.connectedChanges().listen([this](const bool& v) { changes.push_back(v); });
    s.onLog = [this](const std::string& line) { logs.push_back(line); };
    s.onConnectError = [this](const platform::socketio::ConnectError& e) { connectErrors.push_back(e.message); };
  }
};

// The failure text of a task, or "" when it succeeded.
std::string failureOf(platform::Task<json> task, bool* isStateError = nullptr) {
  try {
    platform::blockOn(std::move(task), 10s);
    return "";
  } catch (const vantrel::StateError& e) {
    if (isStateError) *isStateError = true;
    return e.what();
  } catch (const std::exception& e) {
    if (isStateError) *isStateError = false;
    return e.what();
  }
}

class SocketServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new DevServer();
    server_->start({{"DEVSERVER_PING_INTERVAL_MS", "300"}, {"DEVSERVER_PING_TIMEOUT_MS", "600"}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override { service_ = makeService(); }
  void TearDown() override { service_.reset(); }

  static std::unique_ptr<SocketService> makeService() {
    auto s = std::make_unique<SocketService>();
    s->setServerOrigin(server_->url());
    s->setClientLabelSource([] { return std::string("Vantrel 2.8.2 (Linux, 1920x1080)"); });
    return s;
  }
  static std::string token(const std::string& email = "demo1@example.com") {
    return server_->login(email)["accessToken"];
  }
  void connectAndWait(SocketService& s, const std::string& t) {
    s.connect(t);
    ASSERT_TRUE(pumpUntil([&] { return s.isConnected(); }));
  }
  static json directConversation(const std::string& t) {
    return server_->call("GET", "/api/conversations", nullptr, t)["conversations"][0];
  }

  static DevServer* server_;
  std::unique_ptr<SocketService> service_;
};
DevServer* SocketServiceTest::server_ = nullptr;

// Counted since the monitor went on: its once-a-second snapshots take the counts along.
std::int64_t perfSocketIn(const vantrel::LivePerfMonitor& m) {
  std::int64_t n = m.socketInCount();
  for (const auto& s : m.history()) n += s.sockIn;
  return n;
}
std::int64_t perfSocketOut(const vantrel::LivePerfMonitor& m) {
  std::int64_t n = m.socketOutCount();
  for (const auto& s : m.history()) n += s.sockOut;
  return n;
}

TEST_F(SocketServiceTest, ConnectsWithTokenAndLabelThenPingsPresence) {
  auto& perf = vantrel::LivePerfMonitor::instance();
  perf.setActive(true);
  Watch w(*service_);
  EXPECT_FALSE(service_->isConnected());
  connectAndWait(*service_, token());
  EXPECT_EQ(w.changes, std::vector<bool>{true});
  EXPECT_EQ(w.logs, std::vector<std::string>{"socket connected"});

  // An acknowledgement with ok true comes back whole, other keys included.
  const auto stats = platform::blockOn(service_->emitWithAck("dev:stats", json::object()), 10s);
  EXPECT_EQ(stats["ok"], true);
  EXPECT_EQ(stats["handshakes"].back()["clientLabel"], "Vantrel 2.8.2 (Linux, 1920x1080)");
  EXPECT_GE(stats["presencePings"].get<int>(), 1);  // sent on connect, before any heartbeat
  EXPECT_EQ(perfSocketOut(perf), 2);              // the presence ping and the acknowledged emit

  service_->disconnect();
  EXPECT_FALSE(service_->isConnected());
  EXPECT_EQ(w.changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(w.logs, (std::vector<std::string>{"socket connected", "socket disconnected"}));
  service_->disconnect();  // nothing left to drop
  EXPECT_EQ(w.changes.size(), 2u);
  perf.setActive(false);
}

TEST_F(SocketServiceTest, BadTokenIsAConnectionErrorNotAnException) {
  Watch w(*service_);
  service_->connect("not-a-token");
  ASSERT_TRUE(pumpUntil([&] { return !w.changes.empty(); }));
  EXPECT_EQ(w.changes, std::vector<bool>{false});
  EXPECT_EQ(w.logs, std::vector<std::string>{"socket error: Invalid or expired token"});
  EXPECT_EQ(w.connectErrors, std::vector<std::string>{"Invalid or expired token"});
  EXPECT_FALSE(service_->isConnected());
}

TEST_F(SocketServiceTest, AcknowledgementOutcomes) {
  connectAndWait(*service_, token());
  struct Case {
    json reply;
    const char* failure;  // "" for success
  };
  const Case cases[] = {
      {{{"ok", true}, {"extra", 1}}, ""},
      {{{"ok", false}}, "Request failed"},
      {{{"ok", false}, {"error", "Conversation not found."}}, "Conversation not found."},
      {{{"error", "no ok at all"}}, "no ok at all"},
      {{{"ok", "true"}}, "Request failed"},
      {"a text, not a map", "Request failed"},
      {json::array({1, 2}), "Request failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    auto task = service_->emitWithAck("dev:ack", {{"reply", c.reply}});
    if (std::string_view(c.failure).empty()) {
      EXPECT_EQ(platform::blockOn(std::move(task), 10s), c.reply);
    } else {
      bool state = true;
      EXPECT_EQ(failureOf(std::move(task), &state), c.failure);
      EXPECT_FALSE(state);  // a server refusal is not the not-connected error
    }
  }
}

// n acknowledged emits, each awaited before the next.
platform::Task<void> acknowledgeInTurn(SocketService& s, int n, int& answered) {
  for (int i = 0; i < n; ++i) {
    nlohmann::ordered_json payload = {{"reply", {{"ok", true}, {"n", i}}}};
    const json ack = co_await s.emitWithAck("dev:ack", std::move(payload));
    if (ack["n"] == i) ++answered;
  }
}

TEST_F(SocketServiceTest, SequentialAcknowledgementsTakeOneMainLoopTurnEach) {
  // The awaiting code, and the emit it makes next, run in the turn that read the answer: no
  // extra turn (and poll) per completion on the way back.
  connectAndWait(*service_, token());
  constexpr int kAcks = 200;
  int answered = 0;
  auto chain = acknowledgeInTurn(*service_, kAcks, answered);
  const int turns = testsupport::turnsUntil([&] { return chain.isDone(); });
  EXPECT_EQ(answered, kAcks);
  // A few spare turns for the test server's 300 ms heartbeat.
  EXPECT_LE(turns, kAcks + kAcks / 10);
}

TEST_F(SocketServiceTest, MessageSendIsAcknowledgedAndDeduplicated) {
  const auto t = token();
  connectAndWait(*service_, t);
  std::vector<json> news;
  auto sub = service_->events("message:new").listen([&](const json& m) { news.push_back(m); });
  const auto conv = directConversation(t);
  const json payload = {{"conversationId", conv["id"]}, {"text", "hello"}, {"clientSendId", "csid-1"}};
  const auto first = platform::blockOn(service_->emitWithAck("message:send", payload), 10s);
  EXPECT_EQ(first["ok"], true);
  EXPECT_EQ(first["clientSendId"], "csid-1");
  EXPECT_EQ(first["message"]["text"], "hello");
  const auto again = platform::blockOn(service_->emitWithAck("message:send", payload), 10s);
  EXPECT_EQ(again["message"]["id"], first["message"]["id"]);
  ASSERT_TRUE(pumpUntil([&] { return !news.empty(); }));
  // The server sends in order: once a later marker push arrived, a second message:new would have.
  bool marked = false;
  auto witness = service_->events("test:marker").listen([&](const json&) { marked = true; });
  server_->call("POST", "/api/dev/push", {{"email", "demo1@example.com"}, {"event", "test:marker"}, {"payload", {{"n", 1}}}});
  ASSERT_TRUE(pumpUntil([&] { return marked; })) << "the marker push never arrived";
  EXPECT_EQ(news.size(), 1u);  // the retry created nothing new
  EXPECT_EQ(news[0]["message"]["id"], first["message"]["id"]);

  EXPECT_EQ(failureOf(service_->emitWithAck("message:send", {{"conversationId", "nope"}, {"text", "x"}})),
            "Conversation not found.");
}

TEST_F(SocketServiceTest, UnansweredAcknowledgementFailsAfterThirtySeconds) {
  // A server with the default heartbeat (45 s to a ping time-out), so moving the fake clock by
  // 30 s leaves the connection alone.
  DevServer server;
  server.start();
  platform::ScopedFakeClock clock;  // outlives the service and its socket
  auto service = std::make_unique<SocketService>();
  service->setServerOrigin(server.url());
  service->setClientLabelSource([] { return std::string("fake clock"); });
  connectAndWait(*service, server.login()["accessToken"]);

  auto never = service->emitWithAck("dev:no-ack", json::object());
  ASSERT_TRUE(testsupport::pumpUntilIdle());  // the emit has gone out
  clock.advance(29999ms);
  EXPECT_FALSE(never.isDone());
  clock.advance(1ms);
  bool state = false;
  EXPECT_EQ(failureOf(std::move(never), &state), "Not connected");
  EXPECT_TRUE(state);
  EXPECT_TRUE(service->isConnected());
  service.reset();
}

TEST_F(SocketServiceTest, LateAcknowledgementIsIgnored) {
  bool uncaught = false;
  auto previous = platform::setUncaughtAsyncErrorHandler([&](std::exception_ptr) { uncaught = true; });
  // The limit runs on a fake clock, so it passes before the answer however slow the machine is
  // (on real time a busy test machine let a 400 ms answer in ahead of a 150 ms limit).
  service_.reset();
  platform::ScopedFakeClock clock;  // outlives the service and its socket
  service_ = makeService();
  service_->setAckTimeout(150ms);
  connectAndWait(*service_, token());
  auto late = service_->emitWithAck("dev:ack-later", {{"ms", 1000}, {"reply", {{"ok", true}}}});
  ASSERT_TRUE(testsupport::pumpUntilIdle());  // the emit has gone out
  clock.advance(150ms);
  EXPECT_EQ(failureOf(std::move(late)), "Not connected");
  // Answered after the late one (the server's timers and the connection keep their order), so
  // once this answer is in the late one has arrived, and changed nothing.
  auto after = service_->emitWithAck("dev:ack-later", {{"ms", 1000}, {"reply", {{"ok", true}}}});
  EXPECT_EQ(platform::blockOn(std::move(after), 10s)["ok"], true);
  EXPECT_TRUE(service_->isConnected());
  EXPECT_FALSE(uncaught);
  platform::setUncaughtAsyncErrorHandler(previous);
  service_.reset();
}

TEST_F(SocketServiceTest, RefusedWhilePausedOrDown) {
  bool state = false;
  EXPECT_EQ(failureOf(service_->emitWithAck("dev:ack", {{"reply", {{"ok", true}}}}), &state), "Not connected");
  EXPECT_TRUE(state);

  connectAndWait(*service_, token());
  bool paused = true;
  service_->isNetworkPaused = [&] { return paused; };
  EXPECT_EQ(failureOf(service_->emitWithAck("dev:ack", {{"reply", {{"ok", true}}}})), "Not connected");
  paused = false;
  EXPECT_EQ(failureOf(service_->emitWithAck("dev:ack", {{"reply", {{"ok", true}}}})), "");

  service_->disconnect();
  EXPECT_EQ(failureOf(service_->emitWithAck("dev:ack", {{"reply", {{"ok", true}}}})), "Not connected");
}

TEST_F(SocketServiceTest, ServerSideDisconnectIsNotFollowedByAReconnect) {
  Watch w(*service_);
  const auto t = token();
  connectAndWait(*service_, t);
  auto pending = service_->emitWithAck("dev:no-ack", json::object());
  server_->call("POST", "/api/dev/disconnect-sockets", json::object());
  ASSERT_TRUE(pumpUntil([&] { return w.changes.size() == 2; }));
  EXPECT_EQ(w.changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(w.logs, (std::vector<std::string>{"socket connected", "socket disconnected"}));
  // The outstanding emit learns at once that no answer can come.
  EXPECT_EQ(failureOf(std::move(pending)), "Not connected");
  pumpFor(1000ms);
  EXPECT_EQ(w.changes.size(), 2u);
  EXPECT_FALSE(service_->isConnected());

  connectAndWait(*service_, t);  // only an explicit connect brings it back
  EXPECT_EQ(w.changes, (std::vector<bool>{true, false, true}));
}

TEST_F(SocketServiceTest, ConnectTwiceLeavesOneSocket) {
  Watch w(*service_);
  const auto t = token("demo2@example.com");
  connectAndWait(*service_, t);
  service_->connect(t);
  EXPECT_EQ(w.changes, (std::vector<bool>{true, false}));  // the first one reported its end
  ASSERT_TRUE(pumpUntil([&] { return service_->isConnected(); }));
  EXPECT_EQ(w.changes, (std::vector<bool>{true, false, true}));
  ASSERT_TRUE(pumpUntil([&] {
    return platform::blockOn(service_->emitWithAck("dev:stats", json::object()), 10s)["online"] == 1;
  }));
}

TEST_F(SocketServiceTest, InboundEventsReachEveryStreamSubscriberAcrossReconnects) {
  auto& perf = vantrel::LivePerfMonitor::instance();
  const auto t1 = token();
  const auto t2 = token("demo2@example.com");
  const auto conv = directConversation(t1);

  std::vector<json> typingA, typingB, news;
  // Subscribed once, before any connection.
  auto a = service_->events("typing").listen([&](const json& p) { typingA.push_back(p); });
  auto b = service_->events("typing").listen([&](const json& p) { typingB.push_back(p); });
  auto n = service_->events("message:new").listen([&](const json& p) { news.push_back(p); });
  connectAndWait(*service_, t1);
  service_->disconnect();
  connectAndWait(*service_, t1);

  perf.setActive(true);
  // A list payload is dropped, a map reaches every subscriber; kitten:alert is only counted.
  for (const json& p : {json::array({1, 2}), json("text"), json{{"conversationId", "c9"}, {"typing", true}}}) {
    platform::blockOn(service_->emitWithAck("dev:echo", {{"event", "typing"}, {"payload", p}}), 10s);
  }
  platform::blockOn(service_->emitWithAck("dev:echo", {{"event", "kitten:alert"}, {"payload", {{"x", 1}}}}), 10s);
  ASSERT_TRUE(pumpUntil([&] { return perfSocketIn(perf) == 4; }));
  ASSERT_EQ(typingA.size(), 1u);
  EXPECT_EQ(typingA, typingB);
  EXPECT_EQ(typingA[0], (json{{"conversationId", "c9"}, {"typing", true}}));
  perf.setActive(false);

  // Typing from the other member, and a message sent over REST.
  auto other = makeService();
  connectAndWait(*other, t2);
  other->emitTyping(conv["id"], true);
  ASSERT_TRUE(pumpUntil([&] { return typingA.size() == 2; }));
  EXPECT_EQ(typingA[1]["conversationId"], conv["id"]);
  EXPECT_EQ(typingA[1]["typing"], true);
  EXPECT_FALSE(typingA[1]["userId"].get<std::string>().empty());

  server_->call("POST", "/api/conversations/" + conv["id"].get<std::string>() + "/messages",
                   {{"text", "over REST"}}, t2);
  ASSERT_TRUE(pumpUntil([&] { return !news.empty(); }));
  EXPECT_EQ(news.back()["message"]["text"], "over REST");
}

// A listener may keep the payload it is handed past the delivery: the service shares the very
// value every listener read, and only that value, only while delivering it.
TEST_F(SocketServiceTest, AListenerKeepsTheDeliveredPayloadItselfInsteadOfACopy) {
  std::shared_ptr<const json> kept, inner;
  const json* firstSaw = nullptr;
  const json* secondSaw = nullptr;
  bool copyShared = true;
  auto a = service_->events("typing").listen([&](const json& p) {
    firstSaw = &p;
    kept = service_->sharedPayload(p);
    if (kept) inner = std::shared_ptr<const json>(kept, &p.at("nested"));
    const json copy = p;
    copyShared = service_->sharedPayload(copy) != nullptr;
  });
  auto b = service_->events("typing").listen([&](const json& p) { secondSaw = &p; });
  connectAndWait(*service_, token());
  platform::blockOn(service_->emitWithAck("dev:echo", {{"event", "typing"},
                                                      {"payload", {{"conversationId", "c1"}, {"nested", {{"k", "v"}}}}}}),
                    10s);
  ASSERT_TRUE(pumpUntil([&] { return secondSaw != nullptr; }));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.get(), firstSaw);
  EXPECT_EQ(secondSaw, firstSaw);  // one value for every listener
  EXPECT_FALSE(copyShared);
  // Past the delivery the kept value is whole, and nothing is shared any more.
  EXPECT_EQ(*kept, (json{{"conversationId", "c1"}, {"nested", {{"k", "v"}}}}));
  EXPECT_EQ(*inner, (json{{"k", "v"}}));
  EXPECT_EQ(service_->sharedPayload(*kept), nullptr);
}

// A preparer works on the socket's reading thread: the listener takes its result for the payload
// being delivered, for no other value and after no withdrawal; one that throws leaves the event
// delivered, unprepared.
TEST_F(SocketServiceTest, WhatAPreparerMakesOffTheMainThreadReachesTheListenerOfThatPayload) {
  connectAndWait(*service_, token());
  std::mutex mutex;
  std::vector<std::thread::id> preparedOn;
  auto preparer = service_->prepareOffLoop("typing", [&](const json& p) -> std::any {
    {
      std::lock_guard lock(mutex);
      preparedOn.push_back(std::this_thread::get_id());
    }
    if (p.contains("fail")) throw std::runtime_error("does not parse");
    return p.at("conversationId").get<std::string>() + " read";
  });
  struct Seen {
    json payload;
    std::optional<std::string> prepared;
    bool copyPrepared = false;
    bool secondTaker = false;
  };
  std::vector<Seen> seen;
  auto listener = service_->events("typing").listen([&](const json& p) {
    Seen s{p};
    s.copyPrepared = service_->takePrepared(json(p)).has_value();
    const auto ready = service_->takePrepared(p);
    if (const auto* text = std::any_cast<std::string>(&ready)) s.prepared = *text;
    seen.push_back(std::move(s));
  });
  // A second listener of the same payload finds it taken, never a value moved from.
  auto second = service_->events("typing").listen([&](const json& p) {
    if (!seen.empty()) seen.back().secondTaker = service_->takePrepared(p).has_value();
  });
  const auto echo = [&](json payload) {
    platform::blockOn(service_->emitWithAck("dev:echo", {{"event", "typing"}, {"payload", std::move(payload)}}), 10s);
  };
  echo({{"conversationId", "c1"}});
  echo({{"conversationId", "c2"}, {"fail", true}});
  ASSERT_TRUE(pumpUntil([&] { return seen.size() == 2; }));
  preparer.cancel();
  echo({{"conversationId", "c3"}});
  ASSERT_TRUE(pumpUntil([&] { return seen.size() == 3; }));

  EXPECT_EQ(seen[0].prepared, "c1 read");
  EXPECT_FALSE(seen[0].copyPrepared);
  EXPECT_FALSE(seen[0].secondTaker);
  EXPECT_EQ(seen[1].payload["conversationId"], "c2");
  EXPECT_EQ(seen[1].prepared, std::nullopt);
  EXPECT_EQ(seen[2].prepared, std::nullopt);
  EXPECT_FALSE(service_->takePrepared(seen[0].payload).has_value());
  std::lock_guard lock(mutex);
  ASSERT_EQ(preparedOn.size(), 2u);  // none after the withdrawal
  for (const auto& id : preparedOn) EXPECT_NE(id, std::this_thread::get_id());
}

}  // namespace

namespace {

// The service names no event: a stream exists once someone asks for it by name, and only then is
// its event counted and forwarded.
TEST_F(SocketServiceTest, StreamsAreMadeByNameOnDemand) {
  auto& perf = vantrel::LivePerfMonitor::instance();
  std::map<std::string, std::vector<json>> got;
  std::vector<platform::Subscription> subs;
  auto collect = [&](const std::string& name) {
    subs.push_back(service_->events(name).listen([&got, name](const json& p) { got[name].push_back(p); }));
  };
  collect("journal:changed");
  collect("journal:changed");  // a second listener of the same source
  collect("whiteboard:stroke");
  collect(std::string(SocketService::kUnstreamedEvent));  // stays silent
  service_->events("mediabank:changed");  // declared, nobody listens
  connectAndWait(*service_, token("demo2@example.com"));

  perf.setActive(true);
  struct Case {
    const char* event;
    bool counted;
  };
  const Case cases[] = {
      {"journal:changed", true},
      {"whiteboard:stroke", true},
      {"mediabank:changed", true},
      {"kitten:alert", true},
      {"nobody:declared", false},
      {"whiteboard:undo", false},  // a sibling of a declared name is not declared
  };
  for (const auto& c : cases) {
    platform::blockOn(service_->emitWithAck("dev:echo", {{"event", c.event}, {"payload", {{"event", c.event}}}}),
                      10s);
  }
  // The echoes come back in order: once the last counted one is in, the uncounted ones before
  // it have been dropped already.
  platform::blockOn(service_->emitWithAck("dev:echo", {{"event", "journal:changed"}, {"payload", {{"last", true}}}}),
                    10s);
  ASSERT_TRUE(pumpUntil([&] { return got["journal:changed"].size() == 4; }));
  EXPECT_EQ(perfSocketIn(perf), 5);
  perf.setActive(false);

  EXPECT_EQ(got["journal:changed"][0], (json{{"event", "journal:changed"}}));
  EXPECT_EQ(got["journal:changed"][1], got["journal:changed"][0]);
  ASSERT_EQ(got["whiteboard:stroke"].size(), 1u);
  EXPECT_EQ(got["whiteboard:stroke"][0], (json{{"event", "whiteboard:stroke"}}));
  EXPECT_FALSE(got.contains("kitten:alert"));
  EXPECT_EQ(got.size(), 2u);
}

}  // namespace

namespace {

TEST(SocketProvider, GivesOneInstancePerContainer) {
  platform::state::ProviderContainer container;
  const auto first = container.read(vantrel::socketProvider);
  const auto again = container.read(vantrel::socketProvider);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first.get(), again.get());
  EXPECT_FALSE(first->isConnected());
}

}  // namespace
