// The Socket.IO client against the real socket.io server of the devserver, and against an
// in-process WebSocket peer that sends malformed frames.
#include "platform/socketio/client.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>

#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "tests/platform/socketio/pump.h"

using namespace std::chrono_literals;
using nlohmann::json;
using platform::socketio::Client;
using platform::socketio::ClientOptions;
using platform::socketio::ClientState;
using platform::socketio::ConnectError;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;
using testsupport::turnsUntil;
using testsupport::DevServer;

namespace {

// What one client saw.
struct Recorder {
  int connects = 0;
  std::vector<std::string> disconnects;
  std::vector<ConnectError> errors;
  std::vector<std::pair<std::string, json>> events;

  // The handlers capture this recorder's address, so it must not be copied or moved once attached.
  // The AckReply argument is ignored: an event that asks for an acknowledgement gets none from
  // here.
  void attach(Client& c) {
    c.onConnect([this] { ++connects; });
    c.onDisconnect([this](const std::string& r) { disconnects.push_back(r); });
    c.onConnectError([this](const ConnectError& e) { errors.push_back(e); });
    c.onEvent([this](const std::string& name, const json& args, const Client::AckReply&) {
      events.emplace_back(name, args);
    });
  }
};

// The connect test reads this clientLabel back from the server's handshake list, so both texts
// must change together.
ClientOptions optionsFor(const std::string& origin, const std::string& token) {
  ClientOptions o;
  o.origin = origin;
  o.auth = {{"token", token}, {"clientLabel", "Vantrel test"}};
  return o;
}

class SocketIoClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new DevServer();
    server_->start({{"DEVSERVER_PING_INTERVAL_MS", "200"}, {"DEVSERVER_PING_TIMEOUT_MS", "400"}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  std::string token() { return server_->login()["accessToken"]; }
  // SocketIoClientBurstTest uses this same pointer. That works because GoogleTest finishes one
  // suite, teardown included, before it sets up the next.
  static DevServer* server_;
};
DevServer* SocketIoClientTest::server_ = nullptr;

// A server with the usual heartbeat (25 s), for bursts that keep a short ping time-out waiting:
// the server reads the pong only after all the emits sent before it.
class SocketIoClientBurstTest : public SocketIoClientTest {
 protected:
  // Hides the base version, which GoogleTest looks up by name on the fixture class, so only this
  // server is started. The inherited TearDownTestSuite deletes it.
  static void SetUpTestSuite() {
    server_ = new DevServer();
    server_->start({});
  }
};

json ackOf(Client& c, const std::string& event, json args) {
  // The outer optional tells whether the callback ran, the inner one whether an answer came. A
  // wait that runs out and a failed acknowledgement both end in a null json, so the caller's
  // comparison fails and no empty optional is dereferenced.
  std::optional<std::optional<json>> got;
  c.emitWithAck(event, std::move(args), [&](std::optional<json> a) { got = std::move(a); });
  EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }));
  return got && *got ? **got : json();
}

TEST_F(SocketIoClientTest, ConnectsWithAuthAndAcknowledges) {
  Client c(optionsFor(server_->url(), token()));
  Recorder r;
  r.attach(c);
  // Held until the connection is up, then sent.
  std::optional<json> early;
  // The answer to dev:ack is the value under "reply" as the one element of an array: {"reply": 2}
  // comes back as [2]. A failed acknowledgement turns into the string "closed", which ends the
  // wait and then fails the comparison with a readable value.
  c.emitWithAck("dev:ack", json::array({{{"reply", {{"ok", true}, {"n", 1}}}}}),
                [&](std::optional<json> a) { early = a.value_or(json("closed")); });
  c.connect();
  ASSERT_TRUE(pumpUntil([&] { return c.connected(); }));
  EXPECT_EQ(r.connects, 1);
  EXPECT_FALSE(c.id().empty());
  ASSERT_TRUE(pumpUntil([&] { return early.has_value(); }));
  EXPECT_EQ(*early, json::array({{{"ok", true}, {"n", 1}}}));

  // Acks match their ids even when answered out of order of the emits.
  std::vector<json> answers(3);
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    c.emitWithAck("dev:ack", json::array({{{"reply", i}}}), [&, i](std::optional<json> a) {
      answers[i] = a.value_or(json());
      ++count;
    });
  }
  ASSERT_TRUE(pumpUntil([&] { return count == 3; }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(answers[i], json::array({i}));

  const auto stats = ackOf(c, "dev:stats", json::array());
  ASSERT_TRUE(stats.is_array());
  // The server is shared by the suite, so clients of earlier tests can be listed too; the last
  // entry is the one to check.
  EXPECT_EQ(stats[0]["handshakes"].back()["clientLabel"], "Vantrel test");

  // The server sends back an event named by "event" with "payload" as its one argument. The name
  // reaches the handler apart from the arguments, which hold only [{"conversationId":"c1"}].
  c.emit("dev:echo", json::array({{{"event", "typing"}, {"payload", {{"conversationId", "c1"}}}}}));
  ASSERT_TRUE(pumpUntil([&] { return !r.events.empty(); }));
  EXPECT_EQ(r.events[0].first, "typing");
  EXPECT_EQ(r.events[0].second, json::array({{{"conversationId", "c1"}}}));

  c.disconnect();
  // Nothing is pumped after disconnect(), so the state change and the onDisconnect call must both
  // happen before it returns.
  EXPECT_EQ(c.state(), ClientState::Closed);
  ASSERT_EQ(r.disconnects.size(), 1u);
  EXPECT_EQ(r.disconnects[0], "io client disconnect");
}

TEST_F(SocketIoClientTest, RefusesMissingAndBadTokens) {
  for (const std::string& t : {std::string(), std::string("not.a.token")}) {
    SCOPED_TRACE(t);
    ClientOptions o = optionsFor(server_->url(), t);
    // An empty string would still be a token field. Replacing the whole object leaves the field
    // out, which is the missing-token case.
    if (t.empty()) o.auth = json::object();
    Client c(o);
    Recorder r;
    r.attach(c);
    c.connect();
    ASSERT_TRUE(pumpUntil([&] { return !r.errors.empty(); }));
    EXPECT_EQ(r.connects, 0);
    EXPECT_EQ(c.state(), ClientState::Closed);
    EXPECT_EQ(r.errors[0].message, t.empty() ? "Authentication required" : "Invalid or expired token");
    EXPECT_EQ(r.errors[0].data, json({{"code", "UNAUTHORIZED"}}));
  }
}

TEST_F(SocketIoClientTest, UnreachableServerIsAConnectError) {
  Client c(optionsFor("http://127.0.0.1:1", "x"));
  Recorder r;
  r.attach(c);
  c.connect();
  ASSERT_TRUE(pumpUntil([&] { return !r.errors.empty(); }));
  EXPECT_EQ(r.errors[0].message.rfind("websocket error: ", 0), 0u) << r.errors[0].message;
}

TEST_F(SocketIoClientTest, ServerSideDisconnectIsFinalAndFailsPendingAcks) {
  Client c(optionsFor(server_->url(), token()));
  Recorder r;
  r.attach(c);
  c.connect();
  ASSERT_TRUE(pumpUntil([&] { return c.connected(); }));
  bool pendingFailed = false;
  // The test relies on this event staying unanswered: an answer would set pendingFailed to false,
  // so only the disconnect can make it true.
  c.emitWithAck("dev:no-ack", json::array({json::object()}),
                [&](std::optional<json> a) { pendingFailed = !a.has_value(); });
  c.emit("dev:disconnect-me");
  ASSERT_TRUE(pumpUntil([&] { return !r.disconnects.empty(); }));
  EXPECT_EQ(r.disconnects[0], "io server disconnect");
  // No pumping lies between the wait and this check, so the pending callback must have run no
  // later than the loop iteration that reported the disconnect.
  EXPECT_TRUE(pendingFailed);
  // Leaves time for an automatic reconnect to show itself; connects must stay at 1.
  pumpFor(600ms);
  EXPECT_EQ(r.connects, 1);
  EXPECT_EQ(c.state(), ClientState::Closed);
  // After the close nothing goes out, and an ack callback learns it on the next iteration.
  bool closedAck = false;
  c.emitWithAck("dev:ack", json::array(), [&](std::optional<json> a) { closedAck = !a.has_value(); });
  EXPECT_FALSE(closedAck);
  ASSERT_TRUE(pumpUntil([&] { return closedAck; }));
}

TEST_F(SocketIoClientTest, HeartbeatKeepsTheConnectionAlive) {
  // The test server pings every 200 ms and gives up after 400 ms without a pong.
  Client c(optionsFor(server_->url(), token()));
  Recorder r;
  r.attach(c);
  c.connect();
  ASSERT_TRUE(pumpUntil([&] { return c.connected(); }));
  // Long enough for about ten pings (2000 / 200). A client that left them unanswered would be
  // dropped roughly 600 ms in (200 + 400).
  pumpFor(2000ms);
  EXPECT_TRUE(c.connected());
  EXPECT_TRUE(r.disconnects.empty());
  EXPECT_EQ(ackOf(c, "dev:ack", json::array({{{"reply", "still here"}}})), json::array({"still here"}));
}

TEST_F(SocketIoClientBurstTest, AcksChainedOrInBurstsArriveOnceEach) {
  Client c(optionsFor(server_->url(), token()));
  c.connect();
  ASSERT_TRUE(pumpUntil([&] { return c.connected(); }));

  // Each acknowledgement emits the next one from its callback.
  std::vector<int> chain;
  // The function calls itself through a reference, so `step` and `chain` must outlive the last
  // callback. A failed acknowledgement is stored as -1, which shows up as a wrong value at its own
  // index.
  std::function<void(int)> step = [&](int i) {
    c.emitWithAck("dev:ack", json::array({{{"reply", i}}}), [&, i](std::optional<json> a) {
      chain.push_back(a ? (*a)[0].get<int>() : -1);
      if (i + 1 < 100) step(i + 1);
    });
  };
  step(0);
  ASSERT_TRUE(pumpUntil([&] { return chain.size() == 100; }));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(chain[i], i);

  // Thousands in flight: the answers come in batches, each reaches its own callback once.
  constexpr int kBurst = 3000;
  // `calls` counts each run of a callback, `matched` only the right answers. The loop is pumped
  // until idle after the last match, so a late duplicate would leave a 2 here and bring the count
  // of ones below kBurst.
  std::vector<int> calls(kBurst, 0);
  int matched = 0;
  for (int i = 0; i < kBurst; ++i) {
    c.emitWithAck("dev:ack", json::array({{{"reply", i}}}), [&, i](std::optional<json> a) {
      ++calls[i];
      if (a && (*a)[0] == i) ++matched;
    });
  }
  ASSERT_TRUE(pumpUntil([&] { return matched == kBurst; }));
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), 1), kBurst);

  // A callback may destroy the client while a batch of answers is being handed out.
  auto d = std::make_unique<Client>(optionsFor(server_->url(), token()));
  d->connect();
  ASSERT_TRUE(pumpUntil([&] { return d->connected(); }));
  int ran = 0;
  for (int i = 0; i < 50; ++i) {
    // The fifth callback destroys the client that is calling it and touches nothing afterwards.
    // The other 45 callbacks must be dropped without running, which is why `ran` has to stay at 5.
    d->emitWithAck("dev:ack", json::array({{{"reply", i}}}), [&](std::optional<json>) {
      if (++ran == 5) d.reset();
    });
  }
  ASSERT_TRUE(pumpUntil([&] { return d == nullptr; }));
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(ran, 5);
  EXPECT_TRUE(c.connected());
}

// Sequential acknowledgements, each awaited the way the app awaits one: a Completer the
// callback completes, under a time limit.
platform::Task<void> awaitAcksInTurn(Client& c, int n, int& matched) {
  // The coroutine holds `c` and `matched` by reference, so the caller's objects must outlive the
  // task.
  for (int i = 0; i < n; ++i) {
    // The callback owns a share of the completer, so an answer arriving after the time limit still
    // completes a live object.
    auto answer = std::make_shared<platform::Completer<std::optional<json>>>();
    auto task = answer->task();
    c.emitWithAck("dev:ack", json::array({{{"reply", i}}}),
                  [answer](std::optional<json> a) { answer->complete(std::move(a)); });
    const auto got = co_await platform::withTimeout(std::move(task), 30s, "ack");
    if (got && *got == json::array({i})) ++matched;
  }
}

TEST_F(SocketIoClientBurstTest, EachSequentialAcknowledgementTakesOneMainLoopTurn) {
  // The code that emits the next message runs in the turn that read the answer to the last
  // one: no turn per frame, per posted completion or per write.
  Client c(optionsFor(server_->url(), token()));
  c.connect();
  ASSERT_TRUE(pumpUntil([&] { return c.connected(); }));
  constexpr int kAcks = 200;
  for (const bool awaited : {false, true}) {
    SCOPED_TRACE(awaited ? "awaited through a completer" : "emitted from the callback");
    int matched = 0;
    std::function<void(int)> step = [&](int i) {
      c.emitWithAck("dev:ack", json::array({{{"reply", i}}}), [&, i](std::optional<json> a) {
        if (a && *a == json::array({i})) ++matched;
        if (i + 1 < kAcks) step(i + 1);
      });
    };
    std::optional<platform::Task<void>> chain;
    if (awaited) {
      chain.emplace(awaitAcksInTurn(c, kAcks, matched));
    } else {
      step(0);
    }
    // Stopping on a lost connection makes the failure show at once as too few matches. With 200
    // acknowledgements the bound below is 220 turns, so even one extra turn for each (400) fails.
    // The -1 returned at the time limit would pass that bound, so the check on `matched` is needed
    // too.
    const int turns = turnsUntil([&] { return matched == kAcks || !c.connected(); });
    EXPECT_EQ(matched, kAcks);
    // A few spare turns for a heartbeat or an answer split across two reads.
    EXPECT_LE(turns, kAcks + kAcks / 10);
    if (chain) chain->detach();
  }
}

TEST_F(SocketIoClientTest, DestroyingFromAHandlerIsSafe) {
  auto c = std::make_unique<Client>(optionsFor(server_->url(), token()));
  // The reset destroys the client while its own code is still on the stack, together with the
  // handler being run, so the client must not use its members after calling a handler.
  c->onConnect([&] { c.reset(); });
  c->connect();
  ASSERT_TRUE(pumpUntil([&] { return c == nullptr; }));
  EXPECT_TRUE(pumpUntilIdle());  // what the destroyed client had queued runs harmlessly
}

// ---- an in-process WebSocket peer that speaks just enough Engine.IO to misbehave ----

class ScriptedPeer {
 public:
  // Each frame is a flag, true for a binary message and false for text, followed by the payload.
  // The server runs on the same main loop as the client, so pumping drives both ends.
  explicit ScriptedPeer(std::vector<std::pair<bool, std::string>> frames) : frames_(std::move(frames)) {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_websocket_handler(server_, "/socket.io", nullptr, nullptr, &ScriptedPeer::onSocket, this,
                                      nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, which is then read back from the server's URI list
    // to build the origin.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(server_);
    origin_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~ScriptedPeer() {
    if (conn_) g_object_unref(conn_);
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  const std::string& url() const { return origin_; }

 private:
  static void onSocket(SoupServer*, SoupServerMessage*, const char*, SoupWebsocketConnection* conn, gpointer self) {
    auto* peer = static_cast<ScriptedPeer*>(self);
    // The handler must take its own reference: libsoup drops its own once the handler returns, and
    // the connection would go away with it. One slot is enough because a peer serves a single
    // client.
    peer->conn_ = SOUP_WEBSOCKET_CONNECTION(g_object_ref(conn));
    // The whole script is queued at once without waiting for the client, so its "40" reply can
    // arrive directly behind the open packet.
    for (const auto& [binary, frame] : peer->frames_) {
      GBytes* bytes = g_bytes_new(frame.data(), frame.size());
      soup_websocket_connection_send_message(conn, binary ? SOUP_WEBSOCKET_DATA_BINARY : SOUP_WEBSOCKET_DATA_TEXT,
                                             bytes);
      g_bytes_unref(bytes);
    }
  }
  std::vector<std::pair<bool, std::string>> frames_;
  SoupServer* server_ = nullptr;
  SoupWebsocketConnection* conn_ = nullptr;
  std::string origin_;
};

TEST(SocketIoClientMalformedPeer, ClosesWithAClearErrorAndNeverCrashes) {
  // A missed ping would count only after 45 s here, so the cases that use this text end through
  // their last frame and not through a ping time-out.
  const std::string open = R"(0{"sid":"s1","upgrades":[],"pingInterval":25000,"pingTimeout":20000})";
  struct Case {
    std::vector<std::pair<bool, std::string>> frames;
    bool connectsFirst;
    std::string error;  // start of the connect error or disconnect reason
  };
  // In "451-[...]" the 4 is the Engine.IO message type, the 5 a Socket.IO binary event and the 1
  // its attachment count. A "40" frame after the open packet completes the connection: a failure
  // before that point must come as a connect error, a later one as a disconnect reason.
  const Case cases[] = {
      {{{false, R"(0{"sid":1,"pingInterval":1,"pingTimeout":1})"}}, false, "parse error: Engine.IO handshake: 'sid'"},
      {{{false, "x"}}, false, "parse error: unknown Engine.IO packet type 'x'"},
      {{{false, ""}}, false, "parse error: empty Engine.IO packet"},
      {{{false, "40"}}, false, "parse error: message before the Engine.IO open packet"},
      {{{true, std::string("\x04\x00\x01", 3)}}, false, "parse error: binary frames are not supported"},
      {{{false, open}, {false, "40{\"sid\":\"a\"}"}, {false, "42[\"a\""}}, true, "parse error: invalid JSON payload"},
      {{{false, open}, {false, "40{\"sid\":\"a\"}"}, {false, "451-[\"a\",{\"_placeholder\":true,\"num\":0}]"}},
       true, "parse error: binary attachments are not supported"},
      {{{false, open}, {false, "40{\"sid\":\"a\"}"}, {false, "42" + std::string(100000, '[')}}, true,
       "parse error: JSON nested too deeply"},
      {{{false, open}, {false, "40{\"sid\":\"a\"}"}, {false, open}}, true,
       "parse error: second Engine.IO open packet"},
      {{{false, open}, {false, "40{\"sid\":\"a\"}"}, {false, "1"}}, true, "transport close"},
      // A server that stops pinging is given up after pingInterval + pingTimeout.
      {{{false, R"(0{"sid":"s1","upgrades":[],"pingInterval":50,"pingTimeout":50})"}, {false, "40{}"}}, true,
       "ping timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ScriptedPeer peer(c.frames);
    Client client(optionsFor(peer.url(), "t"));
    Recorder r;
    r.attach(client);
    client.connect();
    // Either kind of report ends the wait, so an error that reaches the wrong handler fails the
    // checks below instead of running into the time limit.
    ASSERT_TRUE(pumpUntil([&] { return !r.errors.empty() || !r.disconnects.empty(); }));
    EXPECT_EQ(r.connects, c.connectsFirst ? 1 : 0);
    const std::string got = c.connectsFirst ? (r.disconnects.empty() ? "" : r.disconnects[0])
                                            : (r.errors.empty() ? "" : r.errors[0].message);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The empty string used for a missing report never passes it.
    EXPECT_EQ(got.rfind(c.error, 0), 0u) << got;
    EXPECT_EQ(client.state(), ClientState::Closed);
  }
}

TEST(SocketIoClientMalformedPeer, SilentPeerTimesOut) {
  ScriptedPeer peer({});  // accepts the WebSocket, never sends the open packet
  auto o = optionsFor(peer.url(), "t");
  o.connectTimeout = 200ms;
  Client client(o);
  Recorder r;
  r.attach(client);
  client.connect();
  ASSERT_TRUE(pumpUntil([&] { return !r.errors.empty(); }));
  EXPECT_EQ(r.errors[0].message, "timeout");
  // The connection was never up, so the time-out is reported through the connect error alone.
  EXPECT_TRUE(r.disconnects.empty());
}

}  // namespace
