// One message the client cannot read, from a peer through the server, never costs the chat its
// other messages: not on the history page, not in the stored copy, not on the socket.
#include <algorithm>
#include <string>
#include <vector>

#include "application/core/data/conversations_notifier.h"
#include "application/core/transport/socket_service.h"
#include "platform/http/path_segment.h"
#include "tests/application/core/chat/chat_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;

namespace {

using ChatHistoryTest = testsupport::ChatTest;

json nestedLists(int depth) {
  json v = "deep";
  for (int i = 0; i < depth; ++i) v = json::array({std::move(v)});
  return v;
}

std::vector<std::string> textsOf(const vantrel::ChatState& s) {
  std::vector<std::string> out;
  for (const auto& m : s.messages) out.push_back(m.text.value_or(""));
  return out;
}

bool holds(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

TEST_F(ChatHistoryTest, OneBadMessageOnAPageLeavesEveryReadableNeighbour) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  const auto at = [](int i) { return "2024-05-01T10:00:0" + std::to_string(i) + "Z"; };
  // The server stores what a peer sends; each bad row sits between readable ones.
  const json rows = json::array({
      {{"createdAt", at(1)}, {"type", "text"}, {"text", "first"}},
      {{"createdAt", at(2)}, {"type", "sticker"}, {"text", "big sticker"},
       {"sticker", {{"packId", "p"}, {"file", "f.webp"}, {"url", "/api/stickers/file/f.webp"}, {"size", "big"}}}},
      {{"createdAt", at(3)}, {"type", "text"}, {"text", "second"}},
      {{"createdAt", at(4)}, {"type", "image"}, {"text", "deep media"},
       {"media", {{"url", "/api/media/file/x.png"}, {"extra", nestedLists(200)}}}},
      {{"createdAt", at(5)}, {"type", "text"}, {"text", "deep nonce"},
       {"e2eHeader", {{"nonce", nestedLists(200)}}}},
      {{"createdAt", at(6)}, {"type", "text"}, {"text", "third"}},
  });
  server_->call("POST", "/api/dev/chat/history", {{"conversationId", conv}, {"email", "demo2@example.com"}, {"messages", rows}});
  open(conv);
  const auto texts = textsOf(state(conv));
  for (const char* t : {"first", "second", "third"}) EXPECT_TRUE(holds(texts, t)) << t;
  // A value nested too deeply reads as null: the rest of its message is kept.
  EXPECT_TRUE(holds(texts, "deep media"));
}

TEST_F(ChatHistoryTest, AFrameWithAnOverDeepValueKeepsTheSocketAndTheMessage) {
  signIn("demo1@example.com", true);
  const auto conv = newGroup();
  open(conv);
  auto socket = container_->read(vantrel::socketProvider);
  ASSERT_TRUE(socket->isConnected());
  server_->call("POST", "/api/dev/chat/as-user",
                {{"email", "demo2@example.com"},
                 {"event", "message:send"},
                 {"payload", {{"conversationId", conv}, {"type", "text"}, {"text", "deep nonce"},
                              {"e2eHeader", {{"nonce", nestedLists(200)}}},
                              {"media", {{"url", "/api/media/file/x.png"}, {"extra", nestedLists(200)}}}}}});
  peerSays(conv, "after");
  ASSERT_TRUE(pumpUntil([&] { return holds(textsOf(state(conv)), "after"); }, 20s));
  EXPECT_TRUE(socket->isConnected());
  EXPECT_TRUE(holds(textsOf(state(conv)), "deep nonce"));
}

// A conversation id "..", "." or "" from the server is refused before it becomes a path
// segment: escaped, the URL parser would still read "/api/conversations/%2E%2E/messages" as
// "/api/messages" and send the bearer there.
TEST_F(ChatHistoryTest, ADotSegmentConversationIdReachesNoOtherPath) {
  signIn("demo1@example.com", false);
  server_->call("POST", "/api/dev/reset-log");
  for (const char* id : {"..", ".", ""}) {
    SCOPED_TRACE(std::string("id '") + id + "'");
    open(id);
    EXPECT_TRUE(state(id).messages.empty());
    EXPECT_THROW(platform::blockOn(vantrel::loadConversationMeState(api_, id)), platform::http::InvalidPathSegment);
  }
  const json log = server_->call("GET", "/api/dev/requests");
  for (const auto& r : log["requests"]) {
    const std::string path = r["path"];
    for (const char* other : {"/api/messages", "/api/me-state", "/api/conversations/messages",
                              "/api/conversations/me-state", "/api/conversations//messages"})
      EXPECT_NE(path, other);
  }
}

std::vector<std::string> historyIdsOf(const vantrel::MessageList& list, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n && i < list.size(); ++i) out.push_back(list[i].id);
  return out;
}

// A closed chat read back to its start keeps only its newest page loaded; the older pages come
// back in order as the list asks again, and a failed send, however far down, stays.
TEST_F(ChatHistoryTest, AClosedChatKeepsItsNewestPageAndPagesBackAgain) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup("read through");
  seed(conv, 200, std::chrono::system_clock::now() - 3h, 1000);
  auto& c = open(conv);
  while (state(conv).hasMore) platform::blockOn(c.loadMore(100));
  ASSERT_EQ(state(conv).messages.size(), 200u);
  const auto before = historyIdsOf(state(conv).messages, 200);

  c.keepNewestPage();
  EXPECT_EQ(state(conv).messages.size(), static_cast<std::size_t>(vantrel::ChatController::kNewestPage));
  EXPECT_EQ(historyIdsOf(state(conv).messages, 200), historyIdsOf(state(conv).messages, 50));
  EXPECT_EQ(historyIdsOf(state(conv).messages, 50), std::vector<std::string>(before.begin(), before.begin() + 50));
  EXPECT_TRUE(state(conv).hasMore);
  c.keepNewestPage();  // nothing more to drop
  EXPECT_EQ(state(conv).messages.size(), 50u);
  while (state(conv).hasMore) platform::blockOn(c.loadMore(100));
  EXPECT_EQ(historyIdsOf(state(conv).messages, 300), before);

  // A send the server refuses, then 60 newer messages from the peer above it.
  failPosts({400});
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "refused"}}, true), 10s));
  seed(conv, 60, std::chrono::system_clock::now() + 1min, 1000, "later");
  platform::blockOn(c.reloadLatest());
  const auto& list = state(conv).messages;
  const auto failedAt = std::find_if(list.begin(), list.end(), [](const vantrel::Message& m) { return m.failed; });
  ASSERT_NE(failedAt, list.end());
  const std::size_t failedIndex = failedAt.index();
  ASSERT_GE(failedIndex, 50u);
  c.keepNewestPage();
  ASSERT_EQ(state(conv).messages.size(), failedIndex + 1);
  EXPECT_TRUE(state(conv).messages.back().failed);
  EXPECT_EQ(state(conv).messages.back().text, "refused");
}

}  // namespace
