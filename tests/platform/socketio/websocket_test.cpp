// The WebSocket transport against a scripted peer on a real TCP socket: the handshake, masking,
// fragments, control frames, refusals, and queues larger than the socket takes at once.
#include "platform/socketio/websocket.h"

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <utility>

#include "platform/async/main_context.h"
#include "tests/platform/socketio/pump.h"
#include "tests/platform/socketio/raw_peer.h"
#include "tests/platform/socketio/server_frame.h"

using platform::socketio::WebSocket;
using platform::socketio::WebSocketListener;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;
using testsupport::RawPeer;
using testsupport::serverFrame;

namespace {

constexpr unsigned char kText = 0x81, kBinary = 0x82, kClose = 0x88, kPing = 0x89;

std::string code(std::uint16_t c) { return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xff)}; }

// What the transport told its listener; `onText` may act on the connection.
struct SocketRecorder : WebSocketListener {
  bool opened = false;
  std::vector<std::string> texts;
  std::vector<std::any> decoded;
  int binaries = 0;
  std::optional<std::string> closed;
  std::function<void()> onOpen;
  std::function<void(const std::string&)> onText;

  void onWebSocketOpen() override {
    opened = true;
    if (onOpen) onOpen();
  }
  void onWebSocketText(std::string_view text, std::any&& d) override {
    texts.emplace_back(text);
    decoded.push_back(std::move(d));
    if (onText) onText(texts.back());
  }
  void onWebSocketBinary() override { ++binaries; }
  void onWebSocketClosed(const std::string& reason) override { closed = reason; }
};

std::shared_ptr<WebSocket> openTo(const std::string& origin, SocketRecorder& r, std::size_t maxMessage = 1 << 20,
                                  platform::socketio::TextDecoder decoder = {}) {
  std::string error;
  auto ws = WebSocket::open(origin + "/socket.io/?EIO=4&transport=websocket", maxMessage, r, error, std::move(decoder));
  EXPECT_TRUE(ws) << error;
  return ws;
}

TEST(WebSocketTransport, SpeaksTheProtocolWithAPeer) {
  const std::string script = serverFrame(kText, "hello") + serverFrame(0x01, "frag") +
                             serverFrame(kPing, "p") + serverFrame(0x80, "ment") +
                             serverFrame(kBinary, "\x01\x02") + serverFrame(kText, "after");
  RawPeer peer(&RawPeer::accept, script);
  SocketRecorder r;
  auto ws = openTo(peer.origin(), r);
  std::weak_ptr<WebSocket> weak = ws;
  r.onOpen = [&] { ws->sendText("first"); };
  r.onText = [&](const std::string& t) {
    if (t == "hello") ws->sendText("reply");
    if (t == "after") ws->close();  // the listener hears nothing more, not even the close
  };
  ASSERT_TRUE(pumpUntil([&] { return peer.done(); }));
  ws.reset();
  // The connection held itself until the peer answered the close, then let go.
  ASSERT_TRUE(pumpUntil([&] { return weak.expired(); }));

  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.texts, (std::vector<std::string>{"hello", "fragment", "after"}));
  EXPECT_EQ(r.binaries, 1);
  EXPECT_FALSE(r.closed);
  const std::string request = peer.request();
  EXPECT_EQ(request.rfind("GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(peer.port()) + "\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos);
  const auto key = request.find("Sec-WebSocket-Key: ");
  ASSERT_NE(key, std::string::npos);
  EXPECT_EQ(request.find("\r\n", key) - key - 19, 24u);  // 16 random bytes in base64

  const auto frames = peer.frames();
  std::vector<std::pair<int, std::string>> got;
  for (const auto& f : frames) {
    EXPECT_TRUE(f.masked);
    got.emplace_back(f.opcode, f.payload);
  }
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{1, "first"}, {1, "reply"}, {10, "p"}, {8, code(1000)}}));
}

TEST(WebSocketTransport, EndsOnThePeersCloseAndOnBrokenRules) {
  struct Case {
    std::string script;
    bool hangUp;
    std::string reason;
    std::optional<std::string> closeSent;  // the client's close frame payload
  };
  std::string masked = serverFrame(kText, "abcd");
  masked[1] = static_cast<char>(masked[1] | 0x80);
  const Case cases[] = {
      {serverFrame(kText, "a") + serverFrame(kClose, code(4000) + "bye"), false, "transport close", code(4000)},
      {serverFrame(kClose, ""), false, "transport close", ""},
      {masked, false, "transport error: masked WebSocket frame from the server", code(1002)},
      {serverFrame(kText, std::string(65, 'x')), false, "transport error: WebSocket message larger than 64 bytes",
       code(1009)},
      {serverFrame(kText, "\xff"), false, "transport error: WebSocket text is not UTF-8", code(1007)},
      {serverFrame(kText, "a"), true, "transport close", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    RawPeer peer(&RawPeer::accept, c.script, {.hangUp = c.hangUp});
    SocketRecorder r;
    auto ws = openTo(peer.origin(), r, 64);
    ASSERT_TRUE(pumpUntil([&] { return r.closed.has_value() && peer.done(); }));
    EXPECT_EQ(*r.closed, c.reason);
    const auto frames = peer.frames();
    if (c.closeSent) {
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_EQ(frames[0].opcode, 8);
      EXPECT_EQ(frames[0].payload, *c.closeSent);
    } else {
      EXPECT_TRUE(frames.empty());
    }
    ws->sendText("too late");  // dropped, never crashes
  }
}

TEST(WebSocketTransport, RefusedOrImpossibleConnections) {
  struct Case {
    RawPeer::Answer answer;
    std::string reason;  // start of the close reason
  };
  const Case cases[] = {
      {[](const std::string&) { return "HTTP/1.1 403 Forbidden\r\nContent-Length: 0"; },
       "websocket error: the server answered the WebSocket handshake with HTTP 403"},
      {[](const std::string&) { return RawPeer::accept("not the key"); },
       "websocket error: the server's Sec-WebSocket-Accept does not match the key"},
      {[](const std::string& k) { return RawPeer::accept(k) + "\r\nSec-WebSocket-Extensions: permessage-deflate"; },
       "websocket error: the server chose a WebSocket extension that was not offered"},
      {[](const std::string&) { return std::string(); },
       "websocket error: the server closed the connection during the handshake"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    RawPeer peer(c.answer, "");
    SocketRecorder r;
    auto ws = openTo(peer.origin(), r);
    ASSERT_TRUE(pumpUntil([&] { return r.closed.has_value(); }));
    EXPECT_EQ(r.closed->rfind(c.reason, 0), 0u) << *r.closed;
    EXPECT_FALSE(r.opened);
  }
  {
    // TLS to a peer that speaks none: the handshake fails, nothing is sent in the clear.
    RawPeer peer(&RawPeer::accept, "");
    SocketRecorder r;
    auto ws = openTo("https://127.0.0.1:" + std::to_string(peer.port()), r);
    ASSERT_TRUE(pumpUntil([&] { return r.closed.has_value(); }));
    EXPECT_EQ(r.closed->rfind("websocket error: ", 0), 0u) << *r.closed;
    EXPECT_TRUE(peer.request().empty());
  }
  for (const std::string url : {"ftp://127.0.0.1/", "http://", "no url", "http://a b/", "http:///x", "ws://h:99999/"}) {
    SCOPED_TRACE(url);
    SocketRecorder r;
    std::string error;
    EXPECT_FALSE(WebSocket::open(url, 1024, r, error));
    EXPECT_EQ(error, "invalid server URL: " + url);
  }
}

TEST(WebSocketTransport, QueuesWhatTheSocketCannotTakeAndReadsWholeBatches) {
  // 2000 frames arrive at once; 6.4 MB go out while the peer is not reading yet.
  std::string script;
  for (int i = 0; i < 2000; ++i) script += serverFrame(kText, std::to_string(i));
  RawPeer peer(&RawPeer::accept, script, {.readDelayMs = 300});
  SocketRecorder r;
  auto ws = openTo(peer.origin(), r);
  const std::string big(16 * 1024, 'q');
  r.onOpen = [&] {
    for (int i = 0; i < 400; ++i) ws->sendText(std::to_string(i) + big);
  };
  ASSERT_TRUE(pumpUntil([&] { return r.texts.size() == 2000; }));
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(r.texts[i], std::to_string(i));
  ws->close();
  ASSERT_TRUE(pumpUntil([&] { return peer.done(); }));
  const auto frames = peer.frames();
  ASSERT_EQ(frames.size(), 401u);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(frames[i].payload, std::to_string(i) + big);
  EXPECT_EQ(frames[400].opcode, 8);
}

TEST(WebSocketTransport, AListenerMayDropTheConnectionInsideABatch) {
  std::string script;
  for (int i = 0; i < 10; ++i) script += serverFrame(kText, std::to_string(i));
  RawPeer peer(&RawPeer::accept, script);
  SocketRecorder r;
  auto ws = openTo(peer.origin(), r);
  std::weak_ptr<WebSocket> weak = ws;
  r.onText = [&](const std::string& t) {
    if (t == "2") {  // as the socket.io client does when a handler destroys it
      ws->close();
      ws.reset();
    }
  };
  ASSERT_TRUE(pumpUntil([&] { return peer.done(); }));
  // The closing connection owns itself until its reading thread has seen the peer hang up,
  // which an idle main loop does not wait for.
  EXPECT_TRUE(pumpUntil([&] { return weak.expired(); }));
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(r.texts, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_FALSE(r.closed);
}

TEST(WebSocketTransport, DecodesOffTheMainThreadAndHandsOverInOrderToANestedLoopToo) {
  // The last comes as a burst of its own, after the thread has drained the socket once.
  RawPeer peer(&RawPeer::accept, serverFrame(kText, "a") + serverFrame(kText, "b"),
               {.later = serverFrame(kText, "c"), .laterDelayMs = 2});
  SocketRecorder r;
  using Decoded = std::pair<std::string, bool>;  // the text, and whether the main thread decoded it
  auto ws = openTo(peer.origin(), r, 1 << 20,
                   [](std::string_view t) -> std::any { return Decoded{std::string(t), platform::isMainThread()}; });
  bool nestedSawAll = false;
  r.onText = [&](const std::string& t) {
    // A handler that runs the loop itself is handed the messages behind its own.
    if (t == "a") nestedSawAll = pumpUntil([&] { return r.texts.size() == 3; });
  };
  ASSERT_TRUE(pumpUntil([&] { return r.texts.size() == 3; }));
  EXPECT_TRUE(nestedSawAll);
  EXPECT_EQ(r.texts, (std::vector<std::string>{"a", "b", "c"}));
  for (std::size_t i = 0; i < r.decoded.size(); ++i) {
    const auto* d = std::any_cast<Decoded>(&r.decoded[i]);
    ASSERT_TRUE(d) << i;
    EXPECT_EQ(*d, (Decoded{r.texts[i], false}));
  }
  ws->close();
  ASSERT_TRUE(pumpUntil([&] { return peer.done(); }));
}

}  // namespace
