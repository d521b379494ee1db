/*
 * Checks the text codecs by table and by exact string, without a network or a main loop. Engine.IO
 * is the outer layer: its decoder takes off one type character, and the data of a message packet
 * is in turn the input of the Socket.IO decoder. The handshake parser takes the JSON carried by
 * the open packet. Throughout, malformed input must surface as ProtocolError, so that callers have
 * one exception type to handle.
 */
#include "platform/socketio/packet_codec.h"

#include <gtest/gtest.h>

using namespace platform::socketio;
using nlohmann::json;

namespace {

struct DecodeCase {
  const char* text;
  SocketPacketType type;
  const char* nsp;
  std::optional<std::uint64_t> id;
  const char* data;  // JSON text, or nullptr for none
};

TEST(SocketPacketCodec, DecodesValidPackets) {
  // The fields follow each other without separators, except for the comma that ends a namespace.
  // "212[...]" is type 2 with id 12, and "2/chat,7[...]" is type 2, namespace /chat, id 7. In
  // "30[...]" the id is 0, which must stay distinct from having no id.
  const DecodeCase cases[] = {
      {"0{\"sid\":\"abc\"}", SocketPacketType::Connect, "/", std::nullopt, "{\"sid\":\"abc\"}"},
      {"0", SocketPacketType::Connect, "/", std::nullopt, nullptr},
      {"0/admin,{\"sid\":\"x\"}", SocketPacketType::Connect, "/admin", std::nullopt, "{\"sid\":\"x\"}"},
      {"1", SocketPacketType::Disconnect, "/", std::nullopt, nullptr},
      {"1/admin,", SocketPacketType::Disconnect, "/admin", std::nullopt, nullptr},
      {"2[\"message:new\",{\"id\":1}]", SocketPacketType::Event, "/", std::nullopt, "[\"message:new\",{\"id\":1}]"},
      {"212[\"typing\"]", SocketPacketType::Event, "/", 12, "[\"typing\"]"},
      {"2/chat,7[\"a\",1,2]", SocketPacketType::Event, "/chat", 7, "[\"a\",1,2]"},
      {"30[{\"ok\":true}]", SocketPacketType::Ack, "/", 0, "[{\"ok\":true}]"},
      {"3123[]", SocketPacketType::Ack, "/", 123, "[]"},
      {"4{\"message\":\"Not authorized\"}", SocketPacketType::ConnectError, "/", std::nullopt,
       "{\"message\":\"Not authorized\"}"},
      {"4\"plain text\"", SocketPacketType::ConnectError, "/", std::nullopt, "\"plain text\""},
      {"2[\"ünï\",\"\\u00e9\"]", SocketPacketType::Event, "/", std::nullopt, "[\"ünï\",\"é\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto p = decodeSocketPacket(c.text);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.nsp, c.nsp);
    EXPECT_EQ(p.id, c.id);
    if (c.data) {
      ASSERT_TRUE(p.data.has_value());
      EXPECT_EQ(*p.data, json::parse(c.data));
    } else {
      // A packet without a payload must give an empty optional, not a JSON null.
      EXPECT_FALSE(p.data.has_value());
    }
  }
}

TEST(SocketPacketCodec, RefusesMalformedPacketsWithAReason) {
  struct Bad {
    std::string text;
    // An empty reason marks text that must decode without an error.
    const char* reason;  // substring of the error
  };
  // Digits after the type are read as an id, so "44" is a CONNECT_ERROR with id 4 and "05{}" a
  // CONNECT with id 5, and neither type may carry one. The run of nines does not fit the 64-bit
  // id. The last two rows belong together: 200 real brackets are refused, while 300 inside a
  // string must not count towards the depth.
  const Bad cases[] = {
      {"", "empty"},
      {"9[]", "unknown Socket.IO packet type '9'"},
      {std::string("\x01[]", 3), "0x01"},
      {"51-[\"a\",{\"_placeholder\":true,\"num\":0}]", "binary attachments are not supported"},
      {"6", "binary attachments"},
      {"2", "EVENT payload"},
      {"2{}", "EVENT payload"},
      {"2[]", "EVENT payload"},
      {"2[1,2]", "EVENT payload"},
      {"2[\"a\"", "invalid JSON"},
      {"2[\"a\"]trailing", "invalid JSON"},
      {"2[\"\xff\"]", "invalid JSON"},
      {"3[]", "ACK without an id"},
      {"31{}", "ACK payload"},
      {"0[]", "CONNECT payload"},
      {"1{}", "DISCONNECT carries a payload"},
      {"4[1]", "CONNECT_ERROR payload"},
      {"44", "carries an acknowledgement id"},
      {"05{}", "carries an acknowledgement id"},
      {"299999999999999999999[\"a\"]", "id out of range"},
      {"2" + std::string(200, '[') + "\"a\"" + std::string(200, ']'), "nested too deeply"},
      {"2[\"a\",\"" + std::string(300, '[') + "\"]", ""},  // brackets inside a string are fine
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    if (std::string_view(c.reason).empty()) {
      EXPECT_NO_THROW(decodeSocketPacket(c.text));
      continue;
    }
    // Only ProtocolError is caught, so an exception of the JSON library that slipped through would
    // fail the test.
    try {
      decodeSocketPacket(c.text);
      ADD_FAILURE() << "decoded";
    } catch (const ProtocolError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(SocketPacketCodec, EncodesAndRoundTrips) {
  // nlohmann::json keeps object keys sorted, so clientLabel comes out before token whatever the
  // order here, and the exact text can be compared.
  SocketPacket connect{SocketPacketType::Connect, "/", std::nullopt,
                       json{{"token", "t"}, {"clientLabel", "Linux"}}};
  EXPECT_EQ(encodeSocketPacket(connect), "0{\"clientLabel\":\"Linux\",\"token\":\"t\"}");
  // The default namespace "/" is left out of the text; any other is written and closed with a
  // comma, as in "3/chat,9[1]" below.
  EXPECT_EQ(encodeSocketPacket({SocketPacketType::Disconnect, "/", {}, {}}), "1");
  EXPECT_EQ(encodeSocketPacket({SocketPacketType::Event, "/", 5, json::array({"presence:ping"})}),
            "25[\"presence:ping\"]");
  EXPECT_EQ(encodeSocketPacket({SocketPacketType::Ack, "/chat", 9, json::array({1})}), "3/chat,9[1]");
  // Invalid UTF-8 from a caller is replaced, not thrown on.
  EXPECT_NO_THROW(encodeSocketPacket({SocketPacketType::Event, "/", {}, json::array({"x\xff"})}));
  EXPECT_THROW(encodeSocketPacket({SocketPacketType::BinaryEvent, "/", {}, json::array({"x"})}), ProtocolError);

  // Travels as 2/room,42["e",{"k":[1,2]}], so the namespace, the id and a nested payload are all
  // covered in one round trip.
  const SocketPacket event{SocketPacketType::Event, "/room", 42, json::array({"e", {{"k", {1, 2}}}})};
  const auto back = decodeSocketPacket(encodeSocketPacket(event));
  EXPECT_EQ(back.type, event.type);
  EXPECT_EQ(back.nsp, event.nsp);
  EXPECT_EQ(back.id, event.id);
  EXPECT_EQ(back.data, event.data);
}

TEST(EnginePacketCodec, DecodesEncodesAndRefuses) {
  const auto open = decodeEnginePacket("0{\"sid\":\"s\"}");
  EXPECT_EQ(open.type, EnginePacketType::Open);
  EXPECT_EQ(open.data, "{\"sid\":\"s\"}");
  EXPECT_EQ(decodeEnginePacket("2").type, EnginePacketType::Ping);
  // Only the leading 4 is removed; the 2 that remains is the Socket.IO type.
  EXPECT_EQ(decodeEnginePacket("42[\"a\"]").data, "2[\"a\"]");
  EXPECT_EQ(encodeEnginePacket(EnginePacketType::Pong), "3");
  EXPECT_EQ(encodeEnginePacket(EnginePacketType::Message, "2[\"a\"]"), "42[\"a\"]");
  EXPECT_THROW(decodeEnginePacket(""), ProtocolError);
  EXPECT_THROW(decodeEnginePacket("7"), ProtocolError);
  EXPECT_THROW(decodeEnginePacket("b4AAA"), ProtocolError);
}

TEST(EngineHandshake, ParsesAndValidates) {
  const auto h = parseHandshake(
      R"({"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":[],"pingInterval":300,"pingTimeout":200,"maxPayload":1000000})");
  EXPECT_EQ(h.sid, "lv_VI97HAXpY6yYWAAAC");
  EXPECT_EQ(h.pingInterval.count(), 300);
  EXPECT_EQ(h.pingTimeout.count(), 200);
  EXPECT_EQ(h.maxPayload, 1000000u);

  // The sid must be a non-empty string and both ping values must be numbers within range, neither
  // negative nor huge. A maxPayload that is present is checked as well.
  const char* bad[] = {
      "[]",
      "{}",
      R"({"sid":"","pingInterval":1,"pingTimeout":1})",
      R"({"sid":1,"pingInterval":1,"pingTimeout":1})",
      R"({"sid":"s","pingInterval":"25000","pingTimeout":1})",
      R"({"sid":"s","pingInterval":-5,"pingTimeout":1})",
      R"({"sid":"s","pingInterval":1,"pingTimeout":99999999999999})",
      R"({"sid":"s","pingInterval":1,"pingTimeout":1,"maxPayload":-1})",
      "not json",
  };
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    EXPECT_THROW(parseHandshake(b), ProtocolError);
  }
}

}  // namespace
