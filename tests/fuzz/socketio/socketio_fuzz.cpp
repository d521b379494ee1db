// Feeds arbitrary frames to the decoders. A decoder may refuse input only with ProtocolError;
// whatever it accepts must survive an encode/decode round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/socketio/packet_codec.h"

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
  return 0;
}
