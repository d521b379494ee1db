#pragma once
// The client side of the WebSocket protocol (RFC 6455) as pure functions: the opening handshake
// and the frames. No I/O, so the peer-facing parsing can be table-tested and fuzzed. No
// extension or subprotocol is ever offered, so any RSV bit or negotiated extension is an error.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::socketio {

// A broken rule of the protocol. `closeCode` is what the close frame tells the peer
// (1002 protocol error, 1007 invalid UTF-8, 1009 message too big).
class WebSocketError : public std::runtime_error {
 public:
  WebSocketError(const std::string& what, std::uint16_t closeCode = 1002)
      : std::runtime_error(what), closeCode(closeCode) {}
  std::uint16_t closeCode;
};

enum class WebSocketOpcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// ---- opening handshake ----

// base64(SHA-1(key + the protocol's GUID)): the Sec-WebSocket-Accept a server must answer.
std::string webSocketAccept(std::string_view key);
// The upgrade request for `target` (path and query) on `host` (the Host header's value).
std::string webSocketRequest(std::string_view target, std::string_view host, std::string_view key);
// Checks the server's answer: `head` is the status line and header lines, without the final
// empty line. Throws WebSocketError with a readable reason when it is not a valid upgrade.
void checkWebSocketResponse(std::string_view head, std::string_view key);
// Largest response head accepted before the upgrade.
inline constexpr std::size_t kMaxResponseHead = 16 * 1024;

// ---- frames ----

// Appends one unfragmented client frame, masked with `mask` as every client frame must be.
void appendClientFrame(std::string& out, WebSocketOpcode opcode, std::string_view payload,
                       std::array<unsigned char, 4> mask);
// The payload of a close frame with `code`.
std::string closePayload(std::uint16_t code);

// A whole message or one control frame from the server.
struct WebSocketMessage {
  WebSocketOpcode opcode = WebSocketOpcode::Text;  // Text, Binary, Close, Ping or Pong
  std::string_view payload;  // valid until the reader's next call
  std::uint16_t closeCode = 1005;  // Close only: the peer's code, 1005 when it sent none
};

// Cuts the server's byte stream into messages: joins fragments, answers control frames
// between them, and refuses masked frames, RSV bits, unknown opcodes, oversized control frames,
// text that is not UTF-8 and messages larger than `maxMessage`.
class WebSocketReader {
 public:
  explicit WebSocketReader(std::size_t maxMessage) : maxMessage_(maxMessage) {}
  // The next message at the front of `input`, with `consumed` set to the bytes it used (those
  // of a fragment are consumed even when the message is not complete yet); nullopt when the
  // rest needs more bytes. Throws WebSocketError.
  std::optional<WebSocketMessage> next(std::string_view input, std::size_t& consumed);

 private:
  std::size_t maxMessage_;
  std::optional<WebSocketOpcode> fragmented_;  // type of the message being joined
  std::string fragments_;
};

}  // namespace platform::socketio
