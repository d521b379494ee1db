#include "platform/json/bounded_json.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/http/request.h"
#include "platform/socketio/packet_codec.h"

namespace platform::json {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A list answer is read one element at a time; the rest of the document is only walked.
TEST(BoundedJson, ListElementsComeOneAtATime) {
  using nlohmann::json;
  struct Case {
    const char* name;
    std::string text;
    ListOutcome outcome;
    std::vector<json> elements;
  } cases[] = {
      {"objects, lists and plain values", R"({"n":1,"items":[{"id":"a","x":{"y":[1,{"z":null}]}},2,"s",null,[3,[4]]],"o":[9]})",
       ListOutcome::ok, {json::parse(R"({"id":"a","x":{"y":[1,{"z":null}]}})"), 2, "s", nullptr, json::parse("[3,[4]]")}},
      {"the key nested elsewhere is not the list", R"({"x":{"items":[1]},"y":[{"items":[2]}],"items":[5]})",
       ListOutcome::ok, {5}},
      {"only the first list of the key", R"({"items":[1],"items":[2]})", ListOutcome::ok, {1}},
      {"empty list", R"({"items":[]})", ListOutcome::ok, {}},
      {"no such key", R"({"other":[1]})", ListOutcome::noList, {}},
      {"not a list", R"({"items":{"a":1}})", ListOutcome::noList, {}},
      {"a list at the top", R"([{"items":[1]}])", ListOutcome::noList, {}},
      {"half an emoji", R"({"items":["a\ud83d"]})", ListOutcome::ok, {"a\xEF\xBF\xBD"}},
      // An element's extent is found past its strings: quotes behind odd and even runs of
      // backslashes, and brackets inside strings, neither end nor open anything.
      {"strings that hold quotes, backslashes and brackets",
       R"({"items":[{"a":"x\"]}\\","b":"\\\"[{"},["\\",{"c":"}\\\\"}],"]\"\\"],"after":1})", ListOutcome::ok,
       {json{{"a", "x\"]}\\"}, {"b", "\\\"[{"}}, json::array({"\\", json{{"c", "}\\\\"}}}), "]\"\\"}},
      {"a string cut short inside an element", R"({"items":[{"a":"x\"}])", ListOutcome::invalid, {}},
      {"cut short", R"({"items":[1,2)", ListOutcome::invalid, {1, 2}},
      {"too deep", "{\"items\":[" + nested(kMaxDepth) + "]}", ListOutcome::tooDeep, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<json> seen;
    EXPECT_EQ(readListElements(c.text, "items", [&](json&& e) { seen.push_back(std::move(e)); }), c.outcome);
    EXPECT_EQ(seen, c.elements);
  }
}

// The pages of a long answer are handed back as the reading passes them: what is not read yet is
// intact, so every element of a list of many MB reads as the whole document's parse has it.
TEST(BoundedJson, ALongListReadsWholeWhileItsPagesAreGivenBack) {
  using nlohmann::json;
  json list = json::array();
  std::size_t size = 0;
  for (int i = 0; size < (12u << 20); ++i) {
    list.push_back({{"id", "c" + std::to_string(i)},
                    {"name", std::string(static_cast<std::size_t>(i % 97) * 40, static_cast<char>('a' + i % 26))},
                    {"members", {"u" + std::to_string(i), "u" + std::to_string(i + 1)}},
                    {"n", i}});
    size += list.back().dump().size() + 1;
  }
  std::string text = json{{"items", list}, {"zafter", true}}.dump();
  ASSERT_GT(text.size(), 12u << 20);
  std::size_t at = 0;
  bool same = true;
  EXPECT_EQ(readListElements(text, "items", [&](json&& e) { same = same && at < list.size() && e == list[at++]; }),
            ListOutcome::ok);
  EXPECT_TRUE(same);
  EXPECT_EQ(at, list.size());
}

// A list answer downloaded to a file reads as the same text in memory does: its elements, a
// repaired half emoji, a cut or too deep answer, an empty file; a missing file is an error.
TEST(BoundedJson, AListInAFileReadsAsTheTextDoes) {
  using nlohmann::json;
  char dirTemplate[] = "/tmp/bounded_json_test_XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::filesystem::path dir = dirTemplate;
  auto write = [&](const std::string& name, const std::string& text) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  struct Case {
    const char* name;
    std::string text;
    ListOutcome outcome;
    std::vector<json> elements;
  } cases[] = {
      {"objects and plain values", R"({"n":1,"items":[{"id":"a"},2,"s"],"o":[9]})", ListOutcome::ok,
       {json::parse(R"({"id":"a"})"), 2, "s"}},
      {"half an emoji", R"({"items":["a\ud83d"]})", ListOutcome::ok, {"a\xEF\xBF\xBD"}},
      // An element's extent is found past its strings: quotes behind odd and even runs of
      // backslashes, and brackets inside strings, neither end nor open anything.
      {"strings that hold quotes, backslashes and brackets",
       R"({"items":[{"a":"x\"]}\\","b":"\\\"[{"},["\\",{"c":"}\\\\"}],"]\"\\"],"after":1})", ListOutcome::ok,
       {json{{"a", "x\"]}\\"}, {"b", "\\\"[{"}}, json::array({"\\", json{{"c", "}\\\\"}}}), "]\"\\"}},
      {"a string cut short inside an element", R"({"items":[{"a":"x\"}])", ListOutcome::invalid, {}},
      {"cut short", R"({"items":[1,2)", ListOutcome::invalid, {1, 2}},
      {"too deep", "{\"items\":[" + nested(kMaxDepth) + "]}", ListOutcome::tooDeep, {}},
      {"no such key", R"({"other":[1]})", ListOutcome::noList, {}},
      {"empty", "", ListOutcome::invalid, {}},
  };
  int n = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = write("case" + std::to_string(n++) + ".json", c.text);
    std::vector<json> seen;
    EXPECT_EQ(readListElementsInFile(path, "items", [&](json&& e) { seen.push_back(std::move(e)); }), c.outcome);
    EXPECT_EQ(seen, c.elements);
  }
  // Many MB, whose pages both walks hand back: every element reads whole, in order, and the file
  // is unchanged for whoever reads it next.
  json list = json::array();
  std::size_t size = 0;
  for (int i = 0; size < (8u << 20); ++i) {
    list.push_back({{"id", "c" + std::to_string(i)},
                    {"name", std::string(static_cast<std::size_t>(i % 97) * 40, static_cast<char>('a' + i % 26))},
                    {"half", i % 1000 == 0 ? "x\xEF\xBF\xBD" : "y"},
                    {"n", i}});
    size += list.back().dump().size() + 1;
  }
  // Every thousandth element holds half an emoji, which the check repairs (the parse then reads
  // the repaired copy); the others read from the file itself.
  std::string text = json{{"items", list}, {"zafter", true}}.dump();
  for (std::size_t at = 0; (at = text.find("x\xEF\xBF\xBD", at)) != std::string::npos;) text.replace(at + 1, 3, "\\ud83d");
  for (bool repaired : {true, false}) {
    SCOPED_TRACE(repaired ? "repaired" : "clean");
    std::string body = text;
    if (!repaired) body = json{{"items", list}, {"zafter", true}}.dump();
    const auto path = write(repaired ? "long_repaired.json" : "long.json", body);
    std::size_t at = 0;
    bool same = true;
    EXPECT_EQ(readListElementsInFile(path, "items", [&](json&& e) { same = same && at < list.size() && e == list[at++]; }),
              ListOutcome::ok);
    EXPECT_TRUE(same);
    EXPECT_EQ(at, list.size());
    std::ifstream in(path, std::ios::binary);
    std::string after(body.size() + 1, '\0');
    after.resize(static_cast<std::size_t>(in.read(after.data(), static_cast<std::streamsize>(after.size())).gcount()));
    EXPECT_TRUE(after == body) << "the file was changed";
  }
  EXPECT_THROW(readListElementsInFile(dir / "missing.json", "items", [](json&&) {}), std::system_error);
  std::filesystem::remove_all(dir);
}

// Reading by text: the outcome and the elements are the plain reading's for every shape of
// answer, and an element whose text is already known is handed on unparsed (its text only).
class KnownListTexts : public ListElementTexts {
 public:
  std::set<std::string> knownTexts;
  std::vector<nlohmann::json> parsedElements;
  std::vector<std::string> parsedTexts, knownHits;
  bool known(std::string_view text) override {
    if (!knownTexts.count(std::string(text))) return false;
    knownHits.emplace_back(text);
    return true;
  }
  void parsed(nlohmann::json&& element, std::string_view text) override {
    parsedElements.push_back(std::move(element));
    parsedTexts.emplace_back(text);
  }
};

TEST(BoundedJson, AListReadByTextMatchesThePlainReading) {
  using nlohmann::json;
  char dirTemplate[] = "/tmp/bounded_json_texts_XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::filesystem::path dir = dirTemplate;
  const std::string texts[] = {
      R"({"n":1,"items":[{"id":"a","x":{"y":[1,{"z":null}]}},2,"s",null,[3,[4]]],"o":[9]})",
      R"( { "items" : [ {"id" : "a"} , -1.5e3 , true ] , "after" : { "items" : [ 1 ] } } )",
      R"({"x":{"items":[1]},"y":[{"items":[2]}],"items":[5]})",
      R"({"items":[1],"items":[2]})",
      R"({"items":"no","items":[7]})",
      R"({"items":[]})",
      R"({})",
      R"({"other":[1]})",
      R"({"items":{"a":1}})",
      R"([{"items":[1]}])",
      R"({"it\u0065ms":[1]})",
      R"({"items":[1],"\u0061":2})",
      R"({"items":["a\ud83d", {"k":"b\udc00"}]})",
      R"({"items":[1,2)",
      R"({"items":[1,2]}x)",
      R"({"items":[1,2]} )",
      R"({"items":[1,tru]})",
      R"({"items":[1,]})",
      R"({"items":[1 2]})",
      R"({"bad":tru,"items":[1]})",
      R"({"items":[1],"bad":})",
      R"({"items":[{"a":1}}]})",
      "{\"items\":[" + nested(kMaxDepth) + "]}",
      "{\"items\":[" + nested(kMaxDepth - 2) + "]}",
      "{\"items\":[" + nested(kMaxDepth - 1) + "]}",
      "{\"before\":" + nested(kMaxDepth - 1) + ",\"items\":[1]}",
      "{\"before\":" + nested(kMaxDepth) + ",\"items\":[1]}",
      "{\"items\":[\"tab\there\"]}",
      "",
      "   ",
  };
  int n = 0;
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    std::vector<json> plain;
    std::string copy = text;
    const auto expected = readListElements(copy, "items", [&](json&& e) { plain.push_back(std::move(e)); });
    KnownListTexts fromText;
    std::string again = text;
    EXPECT_EQ(readListElements(again, "items", fromText), expected);
    EXPECT_EQ(fromText.parsedElements, plain);
    const auto path = dir / ("texts" + std::to_string(n++) + ".json");
    std::ofstream(path, std::ios::binary) << text;
    KnownListTexts fromFile;
    EXPECT_EQ(readListElementsInFile(path, "items", fromFile), expected);
    EXPECT_EQ(fromFile.parsedElements, plain);
  }
  // What is known is not parsed: the elements between stay in their places.
  const std::string answer = R"({"items":[{"id":"a","v":1}, {"id":"b","v":2} ,{"id":"c","v":3}]})";
  KnownListTexts first;
  std::string text = answer;
  ASSERT_EQ(readListElements(text, "items", first), ListOutcome::ok);
  EXPECT_EQ(first.parsedTexts, (std::vector<std::string>{R"({"id":"a","v":1})", R"({"id":"b","v":2})", R"({"id":"c","v":3})"}));
  KnownListTexts second;
  second.knownTexts = {R"({"id":"a","v":1})", R"({"id":"c","v":3})"};
  const auto path = dir / "known.json";
  std::ofstream(path, std::ios::binary) << R"({"items":[{"id":"c","v":3},{"id":"b","v":5},{"id":"a","v":1}]})";
  ASSERT_EQ(readListElementsInFile(path, "items", second), ListOutcome::ok);
  EXPECT_EQ(second.knownHits, (std::vector<std::string>{R"({"id":"c","v":3})", R"({"id":"a","v":1})"}));
  EXPECT_EQ(second.parsedElements, (std::vector<json>{json::parse(R"({"id":"b","v":5})")}));
  std::filesystem::remove_all(dir);
}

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
      EXPECT_THROW(parseOrThrow(c.text), std::runtime_error);
    } else {
      EXPECT_EQ(parseOrThrow(c.text), out);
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
