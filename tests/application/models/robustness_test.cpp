// Every record must fail only with ParseError, whatever shape the server sends: each value of a
// full fixture is swapped for values of every JSON type, and each key is removed in turn.
#include <functional>

#include <gtest/gtest.h>

#include "application/models/social/app_user.h"
#include "application/models/session/auth_session.h"
#include "application/models/social/conversation.h"
#include "application/models/social/conversation_me_state.h"
#include "application/models/media/media_bank_item.h"
#include "application/models/chat/message.h"
#include "application/models/media/sticker_pack.h"
#include "application/models/common/record_list.h"
#include "application/models/social/user_connection.h"
#include "platform/http/request.h"
#include "tests/application/models/model_test_util.h"

namespace vantrel {
namespace {

using nlohmann::json;

// Lists the path of every value below j, a container before its contents and the root left out.
// For {"a":[{"b":1}]} the result is /a, /a/0, /a/0/b.
void collectPaths(const json& j, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
  if (j.is_object()) {
    for (const auto& [k, v] : j.items()) {
      out.push_back(at / k);
      collectPaths(v, at / k, out);
    }
  } else if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i) {
      out.push_back(at / i);
      collectPaths(j[i], at / i, out);
    }
  }
}

template <class T>
void expectOnlyParseErrors(const char* fixture) {
  const json full = json::parse(fixture);
  T::fromJson(full);  // the fixture itself parses
  // 1e300 is beyond any 64-bit integer and 18446744073709551615 beyond a signed one, so a reader
  // that narrows numbers has to refuse them or cope.
  const json swaps[] = {nullptr, 0, -1, 2.5, 1e300, 18446744073709551615ULL, true, "", "x", "2048",
                        json::array(), json::array({1}), json::array({json::object()}), json::object(),
                        json{{"url", 1}}};
  std::vector<json::json_pointer> paths;
  collectPaths(full, json::json_pointer(), paths);
  auto attempt = [](const json& j, const std::string& what) {
    try {
      T::fromJson(j);
      // The temporary is a fresh copy, so a reader that moves texts out of its argument is tried
      // as well, and j stays whole.
      T::fromJson(json(j));
    } catch (const ParseError&) {
    } catch (const std::exception& e) {
      // Recorded without stopping, so one run names each path and value that lets another
      // exception out.
      ADD_FAILURE() << what << ": " << e.what();
    }
  };
  for (const auto& p : paths) {
    for (const auto& s : swaps) {
      json j = full;
      // The path was collected from the same fixture, so this replaces a value and adds no key.
      j[p] = s;
      attempt(j, p.to_string() + " = " + s.dump());
    }
    json removed = full;
    // An object erases by key and an array by index, which is why the last token goes through
    // stoul. The two erase overloads return different types, and the casts to void let both arms
    // share one conditional.
    removed[p.parent_pointer()].is_object() ? (void)removed[p.parent_pointer()].erase(p.back())
                                            : (void)removed[p.parent_pointer()].erase(std::stoul(p.back()));
    attempt(removed, "without " + p.to_string());
  }
}

TEST(RecordRobustness, OnlyParseErrorsEscape) {
  expectOnlyParseErrors<Message>(modeltest::kFullMessage);
  expectOnlyParseErrors<Conversation>(R"({"id":"c1","type":"group","members":["u1"],"admins":["u1"],
      "name":"n","lastMessageAt":"2024-05-01T10:00:00Z","unreadCount":3,"e2eVersion":2,"e2eEnabled":true,
      "lastMessageEmoji":{"packId":"p","id":"e"},"lastMessageSticker":{"packId":"p","file":"f","url":"u"},
      "pinnedMessageId":"m","pinnedAt":"2024-05-01T10:00:00Z"})");
  expectOnlyParseErrors<UserConnection>(R"({"id":"k1","requesterId":"u2","targetId":"u1","status":"pending",
      "displayStatus":"pending","createdAt":"2024-05-01T10:00:00Z","direction":"incoming",
      "otherUser":{"id":"u2","batteryPercent":4,"speedKmh":3.5,"lastSeenAt":"2024-05-01T10:00:00Z"}})");
  expectOnlyParseErrors<MediaBankItem>(R"({"id":"b","type":"image","createdAt":"2024-05-01T10:00:00Z",
      "media":{"url":"/m","size":1,"encryptedFile":true,"hqUrl":"/hq"}})");
  expectOnlyParseErrors<ConversationMeState>(R"({"hiddenFromChats":true,"clearedAt":"2024-05-01T10:00:00Z",
      "wallpaperIds":["photo:a","photo:b"],"wallpaperRotateSeconds":30,"wallpaperShuffle":true,"wallpaperOpacity":0.5})");
  expectOnlyParseErrors<AuthSession>(R"({"id":"s","clientLabel":" x ","lastSeenAt":"2024-05-01T10:00:00Z",
      "createdAt":"2024-05-01T10:00:00Z","current":true})");
  expectOnlyParseErrors<StickerPack>(R"({"id":"p","name":"n","stickers":[{"file":"f","url":"u","label":"l"}]})");
}

// A page read as the chat reads it (the server's body, then the list): whatever one message
// holds, every readable neighbour survives, in its order.
TEST(RecordRobustness, EveryReadableMessageOfAPageSurvivesOneBadNeighbour) {
  const json full = json::parse(modeltest::kFullMessage);
  json deep = "x";
  // Wraps the text in 200 nested arrays. json::array is spelled out because plain braces around
  // one json value may copy it instead of wrapping it.
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  const json swaps[] = {nullptr, 0, -1, 2.5, 1e300, true, "", "x", "big", json::array(), json::array({1}),
                        json::object(), json{{"url", 1}}, deep};
  std::vector<json::json_pointer> paths;
  collectPaths(full, json::json_pointer(), paths);
  // Holds one damaged message for each pair of path and swap, plus two elements that are no
  // message at all.
  std::vector<json> bad;
  for (const auto& p : paths)
    for (const auto& s : swaps) {
      json j = full;
      j[p] = s;
      bad.push_back(std::move(j));
    }
  bad.push_back(deep);
  bad.push_back("not a message");
  // The neighbours are the full fixture under other ids, so they can be told from the damaged
  // element, which mostly keeps the fixture's id.
  json before = full, after = full;
  before["id"] = "before";
  after["id"] = "after";
  std::size_t checked = 0;
  for (const auto& b : bad) {
    // Joined as text so that the page passes through the body parser too, where the nesting of one
    // element could cost the whole page.
    const std::string text = R"({"messages":[)" + before.dump() + "," + b.dump() + "," + after.dump() + "]}";
    json page = platform::http::json::parseOrNull(text);
    // Taking "messages" out of the page below needs an object, and a null from the parser ends the
    // test here.
    ASSERT_TRUE(page.is_object()) << b.dump().substr(0, 80);
    std::vector<Message> read;
    try {
      read = readRecordList<Message>(std::move(page["messages"]), "messages");
    } catch (const std::exception& e) {
      ADD_FAILURE() << b.dump().substr(0, 80) << ": " << e.what();
      continue;
    }
    // Two or three records are right, since some swaps leave the middle message readable. The
    // assertion also guards front() and back(), which need a vector that is not empty.
    ASSERT_GE(read.size(), 2u) << b.dump().substr(0, 80);
    EXPECT_EQ(read.front().id, "before");
    EXPECT_EQ(read.back().id, "after");
    ++checked;
  }
  // A page whose read threw is skipped by the continue above, so the count matches only if every
  // page got as far as the neighbour checks.
  EXPECT_EQ(checked, bad.size());
}

}  // namespace
}  // namespace vantrel
