#pragma once
// Text-frame codec of Engine.IO v4 and Socket.IO v5 (WebSocket transport). Pure functions with
// no I/O, so they can be table-tested and fuzzed. Decoders never trust the peer: anything
// malformed throws ProtocolError with a readable reason and nothing else.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/bounded_json.h"

namespace platform::socketio {

class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Engine.IO ----

enum class EnginePacketType : char {
  Open = '0',
  Close = '1',
  Ping = '2',
  Pong = '3',
  Message = '4',
  Upgrade = '5',
  Noop = '6',
};

struct EnginePacket {
  EnginePacketType type = EnginePacketType::Noop;
  std::string data;
};

EnginePacket decodeEnginePacket(std::string_view frame);
std::string encodeEnginePacket(EnginePacketType type, std::string_view data = {});

// Payload of the Engine.IO open packet.
struct Handshake {
  std::string sid;
  std::chrono::milliseconds pingInterval{25000};
  std::chrono::milliseconds pingTimeout{20000};
  std::size_t maxPayload = 1000000;
};

Handshake parseHandshake(std::string_view json);

// ---- Socket.IO ----

enum class SocketPacketType : int {
  Connect = 0,
  Disconnect = 1,
  Event = 2,
  Ack = 3,
  ConnectError = 4,
  BinaryEvent = 5,
  BinaryAck = 6,
};

template <class Json>
struct BasicSocketPacket {
  SocketPacketType type = SocketPacketType::Event;
  std::string nsp = "/";
  std::optional<std::uint64_t> id;
  std::optional<Json> data;
};
using SocketPacket = BasicSocketPacket<nlohmann::json>;
// What this side sends: the data keeps the key order its writer gave it.
using OutgoingSocketPacket = BasicSocketPacket<nlohmann::ordered_json>;

// Deepest JSON nesting accepted from the peer; deeper documents are refused before parsing.
inline constexpr int kMaxJsonDepth = platform::json::kMaxDepth;
// Largest acknowledgement id (ids are JavaScript numbers on the server side).
inline constexpr std::uint64_t kMaxAckId = (std::uint64_t{1} << 53) - 1;

// Decodes the payload of an Engine.IO message packet. Binary attachments are refused.
SocketPacket decodeSocketPacket(std::string_view text);
// Encodes a packet for an Engine.IO message packet (without the leading '4').
std::string encodeSocketPacket(const SocketPacket& packet);
std::string encodeOutgoingSocketPacket(const OutgoingSocketPacket& packet);

// Parses JSON from the peer: depth-limited, strings read leniently (platform/json), never throws
// anything but ProtocolError.
nlohmann::json parsePeerJson(std::string_view text);
// Serialises JSON for the wire; invalid UTF-8 in strings is replaced rather than thrown on.
std::string dumpJson(const nlohmann::json& value);
std::string dumpJson(const nlohmann::ordered_json& value);

}  // namespace platform::socketio
