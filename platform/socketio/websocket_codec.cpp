/*
 * Speaks the client's side of the WebSocket protocol on bytes in memory, with no I/O of its own.
 * For the handshake it builds the upgrade request and checks the answer against the same key;
 * after that, one function appends masked frames to an output buffer and the reader cuts the
 * server's frames out of an input buffer. Between calls the reader keeps the opcode and bytes of a
 * message still arriving in fragments. Breaches of protocol are thrown as WebSocketError. Payloads
 * are handed out as views, to be used before the next call or a change to the input.
 */
#include "platform/socketio/websocket_codec.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <glib.h>

namespace platform::socketio {
namespace {

// Part of the protocol: the server hashes the same text, so a changed byte here fails the
// handshake.
constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// True when the comma-separated header value lists `token`.
bool listsToken(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    // For "keep-alive, Upgrade" the first round tries "keep-alive" and the second " Upgrade",
    // trimmed; without a comma, substr takes the rest.
    const auto comma = value.find(',');
    if (equalsNoCase(trim(value.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// Header values and the request target go on the wire verbatim: no controls, no spaces.
void checkPrintable(std::string_view s, const char* what) {
  if (s.empty() || std::any_of(s.begin(), s.end(), [](char c) {
        // Unsigned, or bytes from 0x80 up could be negative and count as controls.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
      })) {
    throw WebSocketError(std::string("invalid ") + what);
  }
}

bool isUtf8(std::string_view s) { return g_utf8_validate_len(s.data(), s.size(), nullptr); }

}  // namespace

std::string webSocketAccept(std::string_view key) {
  // Hashes the key's base64 text as sent, not the bytes it encodes; the 20-byte digest becomes 28
  // characters.
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sha(g_checksum_new(G_CHECKSUM_SHA1), &g_checksum_free);
  g_checksum_update(sha.get(), reinterpret_cast<const guchar*>(key.data()), static_cast<gssize>(key.size()));
  g_checksum_update(sha.get(), reinterpret_cast<const guchar*>(kAcceptGuid.data()), kAcceptGuid.size());
  guint8 digest[20];
  gsize length = sizeof digest;
  g_checksum_get_digest(sha.get(), digest, &length);
  gchar* text = g_base64_encode(digest, length);
  std::string out(text);
  g_free(text);
  return out;
}

std::string webSocketRequest(std::string_view target, std::string_view host, std::string_view key) {
  // A line break in either would end its line early and start a header of its own.
  checkPrintable(target, "request target");
  checkPrintable(host, "host");
  std::string r;
  r.reserve(160 + target.size() + host.size());
  r.append("GET ").append(target).append(" HTTP/1.1\r\nHost: ").append(host);
  r.append("\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ").append(key);
  r.append("\r\nSec-WebSocket-Version: 13\r\n\r\n");
  return r;
}

// Expects the head without its closing blank line: each round drops the line before it, and the
// last line is the one with no line break behind it.
void checkWebSocketResponse(std::string_view head, std::string_view key) {
  auto eol = head.find("\r\n");
  const std::string_view status = head.substr(0, eol);
  // "HTTP/1.1 101 Switching Protocols"
  if (status.size() < 12 || status.substr(0, 7) != "HTTP/1." || status[8] != ' ' ||
      (status.size() > 12 && status[12] != ' ')) {
    throw WebSocketError("the server's answer to the WebSocket handshake is not HTTP");
  }
  // In "HTTP/1.1 101" the space is at 8 and the code at 9 to 11; the minor version at 7 is not
  // looked at.
  const std::string_view code = status.substr(9, 3);
  if (code != "101") throw WebSocketError("the server answered the WebSocket handshake with HTTP " + std::string(code));
  bool upgrade = false;
  bool connection = false;
  bool accepted = false;
  const std::string expected = webSocketAccept(key);
  while (eol != std::string_view::npos) {
    head.remove_prefix(eol + 2);
    eol = head.find("\r\n");
    const std::string_view line = head.substr(0, eol);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) throw WebSocketError("malformed header in the WebSocket handshake");
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trim(line.substr(colon + 1));
    if (equalsNoCase(name, "Upgrade")) {
      upgrade = equalsNoCase(value, "websocket");
    } else if (equalsNoCase(name, "Connection")) {
      connection = connection || listsToken(value, "upgrade");
    } else if (equalsNoCase(name, "Sec-WebSocket-Accept")) {
      // Compared exactly, as case matters in base64.
      if (value != expected) throw WebSocketError("the server's Sec-WebSocket-Accept does not match the key");
      accepted = true;
    } else if (equalsNoCase(name, "Sec-WebSocket-Extensions") && !value.empty()) {
      // webSocketRequest() offers neither extensions nor subprotocols, so an answer that names one
      // is refused.
      throw WebSocketError("the server chose a WebSocket extension that was not offered");
    } else if (equalsNoCase(name, "Sec-WebSocket-Protocol") && !value.empty()) {
      throw WebSocketError("the server chose a WebSocket subprotocol that was not offered");
    }
  }
  if (!upgrade || !connection) throw WebSocketError("the server's answer is not a WebSocket upgrade");
  if (!accepted) throw WebSocketError("the server's answer has no Sec-WebSocket-Accept");
}

void appendClientFrame(std::string& out, WebSocketOpcode opcode, std::string_view payload,
                       std::array<unsigned char, 4> mask) {
  const std::size_t n = payload.size();
  const std::size_t start = out.size();
  // Two bytes plus the four of the mask, and two or eight more for a longer length: 300 bytes get
  // a header of 8, with the length as 0x01 0x2c.
  const std::size_t header = n < 126 ? 6 : n <= 0xffff ? 8 : 14;
  // May reallocate, so payload must not point into out.
  out.resize(start + header + n);
  auto* p = reinterpret_cast<unsigned char*>(out.data() + start);
  *p++ = 0x80 | static_cast<unsigned char>(opcode);
  if (n < 126) {
    *p++ = 0x80 | static_cast<unsigned char>(n);
  } else if (n <= 0xffff) {
    *p++ = 0x80 | 126;
    *p++ = static_cast<unsigned char>(n >> 8);
    *p++ = static_cast<unsigned char>(n);
  } else {
    *p++ = 0x80 | 127;
    // Widened first, as shifting a 32-bit size_t by 56 would be undefined.
    for (int shift = 56; shift >= 0; shift -= 8) *p++ = static_cast<unsigned char>(static_cast<std::uint64_t>(n) >> shift);
  }
  std::memcpy(p, mask.data(), 4);
  p += 4;
  const auto* in = reinterpret_cast<const unsigned char*>(payload.data());
  // Eight bytes at a time: the key repeats every four, so two copies of it line up with any
  // offset that is a multiple of eight.
  const unsigned char twice[8] = {mask[0], mask[1], mask[2], mask[3], mask[0], mask[1], mask[2], mask[3]};
  std::uint64_t key;
  std::memcpy(&key, twice, 8);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    // Copied rather than cast: the payload may be unaligned, and key and data load in the same
    // byte order, so the result does not depend on the machine's.
    std::memcpy(&word, in + i, 8);
    word ^= key;
    std::memcpy(p + i, &word, 8);
  }
  // Starts at a multiple of eight, so i & 3 is still in step: of 13 bytes, the word loop takes 0
  // to 7 and byte 8 uses mask[0].
  for (; i < n; ++i) p[i] = in[i] ^ mask[i & 3];
}

std::string closePayload(std::uint16_t code) {
  // High byte first: 1000 is 0x03e8, so the bytes are 0x03 and 0xe8.
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
}

std::optional<WebSocketMessage> WebSocketReader::next(std::string_view input, std::size_t& consumed) {
  // A message joined from fragments was handed out by the last call; its bytes go now.
  if (!fragmented_) fragments_.clear();
  std::size_t at = 0;
  // Can end above zero without a message, when fragments were stored; the caller must drop those
  // bytes or they would be appended twice.
  consumed = 0;
  for (;;) {
    const auto* p = reinterpret_cast<const unsigned char*>(input.data() + at);
    const std::size_t avail = input.size() - at;
    if (avail < 2) return std::nullopt;
    const bool fin = (p[0] & 0x80) != 0;
    const auto opcode = static_cast<WebSocketOpcode>(p[0] & 0x0f);
    if ((p[0] & 0x70) != 0) throw WebSocketError("WebSocket frame with reserved bits set");
    if ((p[1] & 0x80) != 0) throw WebSocketError("masked WebSocket frame from the server");
    std::uint64_t length = p[1] & 0x7f;
    std::size_t header = 2;
    if (length == 126) {
      if (avail < 4) return std::nullopt;
      length = (std::uint64_t{p[2]} << 8) | p[3];
      header = 4;
    } else if (length == 127) {
      if (avail < 10) return std::nullopt;
      if (p[2] & 0x80) throw WebSocketError("WebSocket frame length out of range");
      length = 0;
      for (int i = 2; i < 10; ++i) length = (length << 8) | p[i];
      header = 10;
    }
    const bool control = (p[0] & 0x08) != 0;
    switch (opcode) {
      case WebSocketOpcode::Continuation:
        if (!fragmented_) throw WebSocketError("WebSocket continuation frame without a message");
        break;
      case WebSocketOpcode::Text:
      case WebSocketOpcode::Binary:
        if (fragmented_) throw WebSocketError("WebSocket message started inside another one");
        break;
      case WebSocketOpcode::Close:
      case WebSocketOpcode::Ping:
      case WebSocketOpcode::Pong:
        if (!fin || length > 125) throw WebSocketError("fragmented or oversized WebSocket control frame");
        break;
      default:
        throw WebSocketError("unknown WebSocket opcode " + std::to_string(p[0] & 0x0f));
    }
    // Checked before the payload is complete, so an oversized message is refused on its header
    // instead of being buffered. With a limit of 1000 and 600 bytes stored, 400 remain and a frame
    // of 500 throws; subtracting instead of adding cannot overflow.
    if (!control && length > maxMessage_ - std::min(maxMessage_, fragments_.size())) {
      throw WebSocketError("WebSocket message larger than " + std::to_string(maxMessage_) + " bytes", 1009);
    }
    if (avail - header < length) return std::nullopt;
    const std::string_view payload(input.data() + at + header, static_cast<std::size_t>(length));
    at += header + static_cast<std::size_t>(length);

    if (control) {
      // A control frame may come between fragments; it goes out at once and leaves the stored ones
      // for the next call.
      consumed = at;
      WebSocketMessage m{opcode, payload};
      if (opcode == WebSocketOpcode::Close && !payload.empty()) {
        if (payload.size() == 1) throw WebSocketError("WebSocket close frame with a one-byte payload");
        m.closeCode = static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                 static_cast<unsigned char>(payload[1]));
      }
      return m;
    }
    if (!fin || fragmented_) {
      // Continuation frames carry no type of their own, so the first frame's is kept for the whole
      // message.
      if (!fragmented_) fragmented_ = opcode;
      fragments_.append(payload);
      consumed = at;
      if (!fin) continue;
      // Views fragments_, which is why clearing that waits for the next call.
      WebSocketMessage m{*fragmented_, fragments_};
      fragmented_.reset();
      // Checked on the joined text, since a character may be split across two fragments.
      if (m.opcode == WebSocketOpcode::Text && !isUtf8(m.payload)) throw WebSocketError("WebSocket text is not UTF-8", 1007);
      return m;
    }
    consumed = at;
    if (opcode == WebSocketOpcode::Text && !isUtf8(payload)) throw WebSocketError("WebSocket text is not UTF-8", 1007);
    return WebSocketMessage{opcode, payload};
  }
}

}  // namespace platform::socketio
