// Feeds arbitrary bytes to every peer-facing parser of the socket client: the Engine.IO and
// Socket.IO packet decoders, the WebSocket frame reader and the handshake answer check. A
// decoder may refuse input only with its own error type; whatever a packet decoder accepts must
// survive an encode/decode round trip unchanged, and the frame reader must always make progress.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/socketio/packet_codec.h"
#include "platform/socketio/websocket_codec.h"

using namespace platform::socketio;

namespace {

void checkSocketPacket(std::string_view text) {
  SocketPacket p;
  try {
    p = decodeSocketPacket(text);
  } catch (const ProtocolError&) {
    return;
  }
  const auto again = decodeSocketPacket(encodeSocketPacket(p));
  if (again.type != p.type || again.nsp != (p.nsp.empty() ? "/" : p.nsp) || again.id != p.id ||
      again.data != p.data) {
    __builtin_trap();
  }
}

void checkFrames(std::string_view bytes) {
  WebSocketReader reader(4096);
  try {
    for (;;) {
      std::size_t used = 0;
      const auto message = reader.next(bytes, used);
      if (used > bytes.size()) __builtin_trap();
      bytes.remove_prefix(used);
      if (!message) return;
      if (used == 0) __builtin_trap();  // a message always consumes its bytes
      if (message->opcode != WebSocketOpcode::Close && message->opcode != WebSocketOpcode::Ping &&
          message->opcode != WebSocketOpcode::Pong && message->payload.size() > 4096) {
        __builtin_trap();
      }
    }
  } catch (const WebSocketError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  try {
    const auto packet = decodeEnginePacket(frame);
    if (packet.type == EnginePacketType::Open) {
      try {
        (void)parseHandshake(packet.data);
      } catch (const ProtocolError&) {
      }
    } else if (packet.type == EnginePacketType::Message) {
      checkSocketPacket(packet.data);
    }
  } catch (const ProtocolError&) {
  }
  checkFrames(frame);
  try {
    checkWebSocketResponse(frame, "dGhlIHNhbXBsZSBub25jZQ==");
  } catch (const WebSocketError&) {
  }
  return 0;
}
