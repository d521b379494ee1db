/*
 * Exercises the WebSocket codec on plain strings, with no socket involved. The handshake test
 * covers the client's request text and the checks on the server's answer; the frame tests decode
 * what appendClientFrame writes by hand and feed WebSocketReader with bytes built by serverFrame.
 * Reading follows one pattern: next() yields a message and sets `used`, the caller drops that many
 * bytes and calls again, and an empty result means more bytes are needed. Broken input surfaces as
 * a WebSocketError, whose text and, for frames, close code are compared.
 */
#include "platform/socketio/websocket_codec.h"

#include <gtest/gtest.h>

#include "tests/platform/socketio/server_frame.h"

using namespace platform::socketio;

namespace {

using testsupport::serverFrame;

// Each value is the FIN bit 0x80 plus the opcode, so 0x81 is a complete text frame. Fragments are
// written out in the tests: 0x01 opens a text message without FIN, and 0x80 is the continuation
// that ends it.
constexpr unsigned char kText = 0x81, kBinary = 0x82, kClose = 0x88, kPing = 0x89, kPong = 0x8a;

// Builds an answer without the closing blank line, so `extra` has to begin with its own CRLF. The
// lower-case header name, the capitals in "WebSocket" and the two-item Connection list make the
// accepted cases also cover case-insensitive matching and token lists.
std::string head(const std::string& accept, const std::string& extra = "") {
  return "HTTP/1.1 101 Switching Protocols\r\nupgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n"
         "Sec-WebSocket-Accept: " + accept + extra;
}

TEST(WebSocketHandshake, BuildsTheRequestAndChecksTheAnswer) {
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";  // the protocol's own example
  EXPECT_EQ(webSocketAccept(key), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(webSocketRequest("/socket.io/?EIO=4&transport=websocket", "127.0.0.1:8787", key),
            "GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\nHost: 127.0.0.1:8787\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  // Nothing from the URL can add a header line.
  EXPECT_THROW(webSocketRequest("/a\r\nX-Evil: 1", "h", key), WebSocketError);
  // A space would end the target early in the request line, so it is refused just like a line
  // break.
  EXPECT_THROW(webSocketRequest("/a b", "h", key), WebSocketError);
  EXPECT_THROW(webSocketRequest("/", "h\nX: 1", key), WebSocketError);

  const std::string ok = webSocketAccept(key);
  EXPECT_NO_THROW(checkWebSocketResponse(head(ok), key));
  // An Extensions header with an empty value names no extension and passes; the table below shows
  // that a named one is refused.
  EXPECT_NO_THROW(checkWebSocketResponse(head(ok, "\r\nSec-WebSocket-Extensions:"), key));
  struct Bad {
    std::string head;
    const char* reason;
  };
  // Each head is paired with a fragment of the expected message, so a head refused for the wrong
  // reason fails the test too.
  const Bad cases[] = {
      {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0", "with HTTP 403"},
      {"HTTP/1.1 200 OK", "with HTTP 200"},
      {"SSH-2.0-OpenSSH", "is not HTTP"},
      {"HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: " + ok, "not a WebSocket upgrade"},
      {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + ok,
       "not a WebSocket upgrade"},
      {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade", "no Sec-WebSocket-Accept"},
      {head(webSocketAccept("another key")), "does not match"},
      {head(ok, "\r\nSec-WebSocket-Extensions: permessage-deflate"), "extension that was not offered"},
      {head(ok, "\r\nSec-WebSocket-Protocol: chat"), "subprotocol that was not offered"},
      {head(ok, "\r\nno colon here"), "malformed header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    try {
      checkWebSocketResponse(c.head, key);
      // Reached only if nothing was thrown. The failure is recorded without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const WebSocketError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(WebSocketFrames, ClientFramesAreMaskedWithTheShortestLength) {
  const std::array<unsigned char, 4> mask{0x37, 0xfa, 0x21, 0x3d};
  // The sizes sit on both sides of each change of length encoding: 125 is the last to fit the
  // second byte, 126 and 65535 bound the two-byte form, and 65536 is the first to need eight
  // bytes.
  for (std::size_t n : {std::size_t{0}, std::size_t{5}, std::size_t{125}, std::size_t{126}, std::size_t{65535},
                        std::size_t{65536}}) {
    SCOPED_TRACE(n);
    std::string payload(n, 'x');
    for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<char>('a' + i % 26);
    std::string out = "keep";  // frames are appended
    appendClientFrame(out, WebSocketOpcode::Text, payload, mask);
    ASSERT_EQ(out.substr(0, 4), "keep");
    const auto* f = reinterpret_cast<const unsigned char*>(out.data() + 4);
    EXPECT_EQ(f[0], 0x81);
    EXPECT_EQ(f[1] & 0x80, 0x80);  // the mask bit
    const std::size_t lengthBytes = n < 126 ? 0 : n <= 0xffff ? 2 : 8;
    EXPECT_EQ(f[1] & 0x7f, n < 126 ? n : n <= 0xffff ? 126u : 127u);
    std::uint64_t length = n < 126 ? n : 0;
    // The extended length is big-endian. For n = 126 the bytes are 0x00 and 0x7e, giving 0 and
    // then 126; for shorter payloads the loop does not run and the value set above stands.
    for (std::size_t i = 0; i < lengthBytes; ++i) length = (length << 8) | f[2 + i];
    EXPECT_EQ(length, n);
    const unsigned char* key = f + 2 + lengthBytes;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 4), std::string(mask.begin(), mask.end()));
    // Existing text, two header bytes, extended length, mask key and payload: for n = 126 that is
    // 4 + 2 + 2 + 4 + 126 = 138. Asserted before the loop below, which would otherwise read past
    // the end of a short buffer.
    ASSERT_EQ(out.size(), 4 + 2 + lengthBytes + 4 + n);
    std::string unmasked(n, '\0');
    // The payload starts right after the four key bytes, and XOR with the same repeating key
    // restores it.
    for (std::size_t i = 0; i < n; ++i) unmasked[i] = static_cast<char>(key[4 + i] ^ mask[i % 4]);
    EXPECT_EQ(unmasked, payload);
  }
  std::string close;
  appendClientFrame(close, WebSocketOpcode::Close, closePayload(1000), mask);
  EXPECT_EQ(static_cast<unsigned char>(close[0]), 0x88);
}

TEST(WebSocketFrames, ReaderJoinsFragmentsAndPassesControlFramesBetween) {
  WebSocketReader reader(1024);
  const std::string big(70000, 'b');
  // The 70000-byte payload exceeds the first reader's limit of 1024, so it needs a reader of its
  // own. It is also above 65535, which makes serverFrame use the eight-byte length.
  WebSocketReader roomy(100000);
  std::size_t used = 0;
  const std::string bigFrame = serverFrame(kBinary, big);
  auto m = roomy.next(bigFrame, used);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->opcode, WebSocketOpcode::Binary);
  EXPECT_EQ(m->payload, big);
  EXPECT_EQ(used, bigFrame.size());

  // "Hel" + ping + "lo" + text, fed in one buffer: the ping comes out first, then the joined
  // message (its fragments consumed as they were read), then the next message.
  const std::string stream = serverFrame(0x01, "Hel") + serverFrame(kPing, "p!") + serverFrame(0x80, "lo") +
                             serverFrame(kText, "next") + serverFrame(kClose, closePayload(4001) + "bye") +
                             serverFrame(kPong, "") + serverFrame(kClose, "");
  std::string_view rest = stream;
  std::vector<std::pair<WebSocketOpcode, std::string>> got;
  std::uint16_t code = 0;
  while (auto msg = reader.next(rest, used)) {
    got.emplace_back(msg->opcode, std::string(msg->payload));
    // Keeps the code of the first close frame only; the second one has an empty payload and so
    // carries no code.
    if (msg->opcode == WebSocketOpcode::Close && !code) code = msg->closeCode;
    rest.remove_prefix(used);
  }
  EXPECT_TRUE(rest.empty());
  const std::vector<std::pair<WebSocketOpcode, std::string>> want = {
      {WebSocketOpcode::Ping, "p!"},
      {WebSocketOpcode::Text, "Hello"},
      {WebSocketOpcode::Text, "next"},
      {WebSocketOpcode::Close, closePayload(4001) + "bye"},
      {WebSocketOpcode::Pong, ""},
      {WebSocketOpcode::Close, ""},
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(code, 4001);

  // Bytes that stop inside a frame wait for the rest, whichever byte it stops at.
  const std::string whole = serverFrame(kText, std::string(300, 't'));
  // The frame is 304 bytes long, 2 + 2 of header and 300 of payload, so the cuts run from 0 to 303
  // and also fall inside the header. `used` must be 0 because the caller keeps the partial frame
  // and offers it again.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    WebSocketReader r(1024);
    ASSERT_FALSE(r.next(std::string_view(whole).substr(0, cut), used)) << cut;
    EXPECT_EQ(used, 0u);
  }
}

TEST(WebSocketFrames, ReaderRefusesBrokenRules) {
  struct Bad {
    std::string bytes;
    const char* reason;
    std::uint16_t code;
  };
  std::string masked = serverFrame(kText, "abcd");
  // Sets the mask bit in the length byte, turning 0x04 into 0x84; a server's frames must not have
  // it.
  masked[1] = static_cast<char>(masked[1] | 0x80);
  // The codes follow the protocol: 1002 for a protocol error, 1007 for text that is not UTF-8,
  // 1009 for a message too large. The two 40-byte fragments each fit the limit of 64 but make 80
  // together, so the limit applies to the joined message. The last entry passes its size
  // explicitly because the bytes contain zeros.
  const Bad cases[] = {
      {masked, "masked WebSocket frame", 1002},
      {serverFrame(0xc1, "x"), "reserved bits", 1002},
      {serverFrame(0x83, "x"), "unknown WebSocket opcode 3", 1002},
      {serverFrame(0x8b, "x"), "unknown WebSocket opcode 11", 1002},
      {serverFrame(0x09, "x"), "control frame", 1002},
      {serverFrame(kPing, std::string(126, 'p')), "control frame", 1002},
      {serverFrame(0x80, "x"), "continuation frame without a message", 1002},
      {serverFrame(0x01, "a") + serverFrame(kText, "b"), "inside another one", 1002},
      {serverFrame(kClose, "x"), "one-byte payload", 1002},
      {serverFrame(kText, std::string(65, 'x')), "larger than 64 bytes", 1009},
      {serverFrame(0x01, std::string(40, 'x')) + serverFrame(0x80, std::string(40, 'x')), "larger than 64", 1009},
      {serverFrame(kText, "\xc3\x28"), "not UTF-8", 1007},
      {serverFrame(0x01, "\xe2\x82") + serverFrame(0x80, "x"), "not UTF-8", 1007},
      {std::string("\x81\x7f\x80\0\0\0\0\0\0\0", 10), "length out of range", 1002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    WebSocketReader reader(64);
    std::string_view rest = c.bytes;
    std::size_t used = 0;
    try {
      while (reader.next(rest, used)) rest.remove_prefix(used);
      // The loop above also ends when next() asks for more bytes, so a broken frame that is merely
      // waited on counts as accepted.
      ADD_FAILURE() << "accepted";
    } catch (const WebSocketError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      EXPECT_EQ(e.closeCode, c.code);
    }
  }
  // A split UTF-8 sequence is fine once joined.
  WebSocketReader reader(64);
  // The three bytes of one character are cut after the second, so neither fragment is valid UTF-8
  // alone and the check has to look at the joined text.
  const std::string split = serverFrame(0x01, "\xe2\x82") + serverFrame(0x80, "\xac");
  std::size_t used = 0;
  auto m = reader.next(split, used);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->payload, "\xe2\x82\xac");
}

}  // namespace
