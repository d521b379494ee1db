#include "platform/json/bounded_json.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/http/request.h"
#include "platform/socketio/packet_codec.h"

namespace platform::json {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BoundedJson, DepthIsLimitedBeforeParsing) {
  struct Case {
    const char* name;
    std::string text;
    ParseOutcome outcome;
  } cases[] = {
      {"at the limit", nested(kMaxDepth), ParseOutcome::ok},
      {"one past it", nested(kMaxDepth + 1), ParseOutcome::tooDeep},
      {"objects count too", std::string(129, '{').append("}"), ParseOutcome::tooDeep},
      // 300 KB of brackets: refused by the pre-scan, so nothing recurses into it.
      {"150,000 brackets", nested(150000), ParseOutcome::tooDeep},
      {"brackets inside a string", "[\"" + std::string(300, '[') + "\"]", ParseOutcome::ok},
      {"an escaped quote does not end the string", R"(["\"[[[[", 1])", ParseOutcome::ok},
      {"not JSON", "<html>", ParseOutcome::invalid},
      {"empty", "", ParseOutcome::invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json out = 5;
    EXPECT_EQ(parseInto(c.text, out), c.outcome);
    if (c.outcome != ParseOutcome::ok) {
      EXPECT_TRUE(out.is_null());
    }
  }
}

TEST(BoundedJson, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {R"({"t":"a\ud83d"})", "a" + fffd},                       // half an emoji at the end
      {R"({"t":"\ud83dx"})", fffd + "x"},                       // a high surrogate before a letter
      {R"({"t":"\ude00"})", fffd},                              // a lone low surrogate
      {R"({"t":"\ud83d\ud83d\ude00"})", fffd + "\xF0\x9F\x98\x80"},  // unpaired, then a pair
      {R"({"t":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},           // a pair stays the emoji
      {R"({"t":"\\ud83d"})", "\\ud83d"},                         // an escaped backslash, no escape
      {R"({"t":"\u00e9"})", "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = tryParse(c.text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ((*v)["t"], c.expected);
  }
  // Raw bytes that are not UTF-8 are still not JSON.
  EXPECT_FALSE(tryParse("[\"\xff\"]").has_value());
}

// On the server's roads the limit bounds one value: the over-deep value reads as null, the rest
// of the document stays.
TEST(BoundedJson, AnOverDeepValueInsideAnObjectIsBlankedNotTheDocument) {
  const std::string deep = std::string(200, '[') + R"("x\ud83d")" + std::string(200, ']');
  const std::string page = R"({"messages":[{"id":"m1","text":"before"},{"id":"m2","e2eHeader":{"nonce":)" + deep +
                           R"(},"text":"cut \ud83d"},{"id":"m3","text":"after"}]})";
  nlohmann::json out;
  ASSERT_EQ(parseInto(page, out, DeepValues::blank), ParseOutcome::ok);
  ASSERT_EQ(out["messages"].size(), 3u);
  EXPECT_EQ(out["messages"][0]["text"], "before");
  EXPECT_EQ(out["messages"][1]["id"], "m2");
  EXPECT_EQ(out["messages"][1]["text"], "cut \xEF\xBF\xBD");  // repairs after the blank still apply
  EXPECT_EQ(out["messages"][2]["text"], "after");
  // What is kept nests at most kMaxDepth, with null where it went deeper.
  const nlohmann::json* v = &out["messages"][1]["e2eHeader"]["nonce"];
  int levels = 3;  // the page object, the list and the message
  ++levels;        // e2eHeader
  while (v->is_array()) {
    ++levels;
    v = &(*v)[0];
  }
  EXPECT_TRUE(v->is_null());
  EXPECT_EQ(levels, kMaxDepth);
  // The same text is refused whole where documents are ours (stored rows, preferences).
  EXPECT_EQ(parseInto(page, out), ParseOutcome::tooDeep);

  struct Case {
    const char* name;
    std::string text;
    ParseOutcome outcome;
  } cases[] = {
      {"nothing but lists", nested(kMaxDepth + 1), ParseOutcome::tooDeep},
      {"150,000 brackets in a member", "{\"a\":" + nested(150000) + ",\"b\":1}", ParseOutcome::ok},
      {"an unclosed deep value", "{\"a\":" + std::string(300, '['), ParseOutcome::invalid},
      {"brackets in a string inside the deep value", "{\"a\":" + std::string(129, '[') + "\"]]]\\\"]\"" +
                                                          std::string(129, ']') + ",\"b\":1}",
       ParseOutcome::ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json v2 = 5;
    EXPECT_EQ(parseInto(c.text, v2, DeepValues::blank), c.outcome);
    if (c.outcome == ParseOutcome::ok) {
      EXPECT_EQ(v2["b"], 1);
    }
  }
}

// A relayed message whose value is nested too deeply keeps its frame (and so the socket).
TEST(BoundedJson, ASocketFrameKeepsAMessageWithAnOverDeepValue) {
  const std::string frame = R"(2["message:new",{"message":{"id":"m1","conversationId":"c1","media":)" +
                            nested(200) + R"(,"text":"hi"}}])";
  const auto packet = socketio::decodeSocketPacket(frame);
  ASSERT_TRUE(packet.data);
  EXPECT_EQ((*packet.data)[0], "message:new");
  EXPECT_EQ((*packet.data)[1]["message"]["id"], "m1");
  EXPECT_EQ((*packet.data)[1]["message"]["text"], "hi");
  // So does a REST page.
  const auto body = platform::http::json::parseOrNull(R"({"messages":[{"id":"m1","media":)" + nested(200) +
                                                      R"(},{"id":"m2"}]})");
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][1]["id"], "m2");
}

// Both roads from the server read the same way: an HTTP body and a socket frame.
TEST(BoundedJson, HttpBodiesAndSocketFramesShareTheRules) {
  EXPECT_TRUE(platform::http::json::parseOrNull(nested(150000)).is_null());
  EXPECT_EQ(platform::http::json::parseOrNull(R"({"messages":[{"text":"ok"},{"text":"cut \ud83d"}]})")["messages"][1]["text"],
            "cut \xEF\xBF\xBD");
  const auto frame = socketio::decodeSocketPacket(R"(2["message:new",{"message":{"id":"m1","text":"cut \ud83d"}}])");
  ASSERT_TRUE(frame.data);
  EXPECT_EQ((*frame.data)[1]["message"]["text"], "cut \xEF\xBF\xBD");
  EXPECT_THROW(socketio::decodeSocketPacket("2" + nested(150000)), socketio::ProtocolError);
}

}  // namespace
}  // namespace platform::json
