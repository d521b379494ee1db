/*
 * Translates between WebSocket text frames and packets, keeping no state between calls. Incoming
 * text is peeled in layers: decodeEnginePacket takes off the transport type, then parseHandshake
 * reads an open packet's data, or decodeSocketPacket a message's, both passing JSON to
 * parsePeerJson. Outgoing packets go the opposite way, through encodePacket and then
 * encodeEnginePacket. The decoders check the shape of a payload as well as its syntax, so callers
 * can rely on the fields a packet type requires.
 */
#include "platform/socketio/packet_codec.h"

#include <limits>

#include "platform/json/bounded_json.h"

namespace platform::socketio {
namespace {

std::string typeName(SocketPacketType t) {
  switch (t) {
    case SocketPacketType::Connect: return "CONNECT";
    case SocketPacketType::Disconnect: return "DISCONNECT";
    case SocketPacketType::Event: return "EVENT";
    case SocketPacketType::Ack: return "ACK";
    case SocketPacketType::ConnectError: return "CONNECT_ERROR";
    case SocketPacketType::BinaryEvent: return "BINARY_EVENT";
    case SocketPacketType::BinaryAck: return "BINARY_ACK";
  }
  return "?";
}

// Makes a peer's byte readable in an error text: x appears as 'x', a newline as 0x0a.
std::string printable(char c) {
  // Where char is signed, a byte from 0x80 up would be negative and index outside the hex table.
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7f) return std::string("'") + c + "'";
  static const char* hex = "0123456789abcdef";
  return std::string("0x") + hex[u >> 4] + hex[u & 0xf];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a required number of milliseconds. It must be a JSON integer, so 25000.0 is refused.
std::chrono::milliseconds readDuration(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number_integer()) {
    throw ProtocolError(std::string("Engine.IO handshake: '") + key + "' missing or not an integer");
  }
  const auto v = it->get<std::int64_t>();
  // Bounded so interval + timeout can never overflow a timer.
  if (v <= 0 || v > 24LL * 3600 * 1000) {
    throw ProtocolError(std::string("Engine.IO handshake: '") + key + "' out of range");
  }
  return std::chrono::milliseconds(v);
}

}  // namespace

nlohmann::json parsePeerJson(std::string_view text) {
  nlohmann::json value;
  // A peer's over-deep value (relayed by the server inside a message) reads as null; the frame
  // and the connection stay.
  switch (platform::json::parseInto(text, value, platform::json::DeepValues::blank)) {
    case platform::json::ParseOutcome::tooDeep: throw ProtocolError("JSON nested too deeply");
    case platform::json::ParseOutcome::invalid: throw ProtocolError("invalid JSON payload");
    case platform::json::ParseOutcome::ok: break;
  }
  return value;
}

std::string dumpJson(const nlohmann::json& value) {
  // The arguments ask for compact output on one line, with non-ASCII characters left as UTF-8
  // rather than escaped.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A separate overload, because converting to nlohmann::json would sort the keys.
std::string dumpJson(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

EnginePacket decodeEnginePacket(std::string_view frame) {
  if (frame.empty()) throw ProtocolError("empty Engine.IO packet");
  const char t = frame.front();
  // The enum's values are these same characters, so a character in range can be cast directly.
  // "2probe" gives Ping with the data "probe".
  if (t < '0' || t > '6') {
    throw ProtocolError("unknown Engine.IO packet type " + printable(t));
  }
  return EnginePacket{static_cast<EnginePacketType>(t), std::string(frame.substr(1))};
}

std::string encodeEnginePacket(EnginePacketType type, std::string_view data) {
  std::string out;
  out.reserve(1 + data.size());
  out.push_back(static_cast<char>(type));
  out.append(data);
  return out;
}

// sid and both durations are required and unknown keys are ignored. A missing maxPayload keeps the
// struct's default.
Handshake parseHandshake(std::string_view json) {
  const auto obj = parsePeerJson(json);
  if (!obj.is_object()) throw ProtocolError("Engine.IO handshake is not a JSON object");
  Handshake h;
  auto sid = obj.find("sid");
  if (sid == obj.end() || !sid->is_string() || sid->get_ref<const std::string&>().empty()) {
    throw ProtocolError("Engine.IO handshake: 'sid' missing or not a string");
  }
  h.sid = sid->get<std::string>();
  h.pingInterval = readDuration(obj, "pingInterval");
  h.pingTimeout = readDuration(obj, "pingTimeout");
  if (auto mp = obj.find("maxPayload"); mp != obj.end()) {
    if (!mp->is_number_unsigned()) throw ProtocolError("Engine.IO handshake: 'maxPayload' is not a positive integer");
    // Matters where size_t has 32 bits: 4294967296 becomes 4294967295 instead of wrapping to 0.
    h.maxPayload = static_cast<std::size_t>(
        std::min<std::uint64_t>(mp->get<std::uint64_t>(), std::numeric_limits<std::size_t>::max()));
  }
  return h;
}

// Reads, in this order, a type digit, an optional namespace, an optional id and optional JSON. The
// text 2/admin,12["hi",1] gives an Event in "/admin" with id 12 and data ["hi",1].
SocketPacket decodeSocketPacket(std::string_view text) {
  if (text.empty()) throw ProtocolError("empty Socket.IO packet");
  const char t = text.front();
  if (t < '0' || t > '6') throw ProtocolError("unknown Socket.IO packet type " + printable(t));
  SocketPacket p;
  p.type = static_cast<SocketPacketType>(t - '0');
  if (p.type == SocketPacketType::BinaryEvent || p.type == SocketPacketType::BinaryAck) {
    throw ProtocolError("binary attachments are not supported (" + typeName(p.type) + ")");
  }
  std::size_t i = 1;
  // Only a slash starts a namespace; otherwise it stays "/". Without a comma the rest of the text
  // is the namespace, so 1/admin is a DISCONNECT from "/admin" with no id or payload.
  if (i < text.size() && text[i] == '/') {
    const auto comma = text.find(',', i);
    if (comma == std::string_view::npos) {
      p.nsp = std::string(text.substr(i));
      i = text.size();
    } else {
      p.nsp = std::string(text.substr(i, comma - i));
      i = comma + 1;
    }
  }
  // Digits here are always taken as an id, never as a numeric payload: 05 reads as CONNECT with id
  // 5 and is refused at the end.
  if (i < text.size() && isDigit(text[i])) {
    std::uint64_t id = 0;
    while (i < text.size() && isDigit(text[i])) {
      id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
      // Checked after each digit, so id is at most 2^53 - 1 before the next multiplication by ten,
      // which uint64 holds easily.
      if (id > kMaxAckId) throw ProtocolError("Socket.IO acknowledgement id out of range");
      ++i;
    }
    p.id = id;
  }
  // With no text left, data stays empty, which is not the same as a JSON null.
  if (i < text.size()) p.data = parsePeerJson(text.substr(i));

  const auto& d = p.data;
  // The client dereferences an event's name, an ACK's id and its array without testing them, so
  // loosening a check here means adding one there.
  switch (p.type) {
    case SocketPacketType::Connect:
      if (d && !d->is_object()) throw ProtocolError("CONNECT payload is not an object");
      break;
    case SocketPacketType::Disconnect:
      if (d) throw ProtocolError("DISCONNECT carries a payload");
      break;
    case SocketPacketType::Event:
      if (!d || !d->is_array() || d->empty() || !(*d)[0].is_string()) {
        throw ProtocolError("EVENT payload is not an array starting with the event name");
      }
      break;
    case SocketPacketType::Ack:
      if (!p.id) throw ProtocolError("ACK without an id");
      if (!d || !d->is_array()) throw ProtocolError("ACK payload is not an array");
      break;
    case SocketPacketType::ConnectError:
      if (d && !d->is_object() && !d->is_string()) {
        throw ProtocolError("CONNECT_ERROR payload is neither an object nor a string");
      }
      break;
    default:
      break;
  }
  if (p.id && p.type != SocketPacketType::Event && p.type != SocketPacketType::Ack) {
    throw ProtocolError(typeName(p.type) + " carries an acknowledgement id");
  }
  return p;
}

namespace {

// The Json type picks the dumpJson overload and with it the key order.
template <class Json>
std::string encodePacket(const BasicSocketPacket<Json>& packet) {
  if (packet.type == SocketPacketType::BinaryEvent || packet.type == SocketPacketType::BinaryAck) {
    throw ProtocolError("binary attachments are not supported");
  }
  std::string out;
  out.push_back(static_cast<char>('0' + static_cast<int>(packet.type)));
  // The default namespace is left out, as the decoder assumes it. Others end with a comma even
  // when nothing follows.
  if (!packet.nsp.empty() && packet.nsp != "/") {
    out += packet.nsp;
    out.push_back(',');
  }
  // No separator follows the id: 12 and ["hi"] give 12["hi"]. A payload beginning with a digit
  // would be read back as part of the id.
  if (packet.id) out += std::to_string(*packet.id);
  if (packet.data) out += dumpJson(*packet.data);
  return out;
}

}  // namespace

std::string encodeSocketPacket(const SocketPacket& packet) { return encodePacket(packet); }
std::string encodeOutgoingSocketPacket(const OutgoingSocketPacket& packet) { return encodePacket(packet); }

}  // namespace platform::socketio
