// Realtime events reach only the chat they belong to, are read once, and a publish names the
// rows it changed.
#include <algorithm>
#include <memory>
#include <set>

#include "application/core/chat/chat_controller.h"
#include "application/core/data/message_store.h"
#include "platform/state/provider_container.h"
#include "tests/application/core/chat/chat_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;

namespace {

class ChatRoutingTest : public testsupport::ChatTest {
 protected:
  // Every id any publish of `conv` named, whatever the kind of change.
  std::shared_ptr<std::set<std::string>> recordChanges(const std::string& conv) {
    auto seen = std::make_shared<std::set<std::string>>();
    subs_.push_back(container_->listen(vantrel::chatProvider(conv), [seen](auto*, const vantrel::ChatState& s) {
      for (const auto* ids : {&s.changes.added, &s.changes.changed, &s.changes.removed})
        seen->insert(ids->begin(), ids->end());
    }));
    return seen;
  }
  json peerSends(const std::string& conv, const std::string& text) {
    return server_->call("POST", "/api/dev/chat/as-user",
                         {{"email", "demo2@example.com"},
                          {"event", "message:send"},
                          {"payload", {{"conversationId", conv}, {"text", text}}}})["message"];
  }
  std::vector<platform::Subscription> subs_;
};

TEST_F(ChatRoutingTest, AMessageReachesOnlyItsChatAndIsParsedOnce) {
  signIn();
  const auto a = newGroup("a");
  const auto b = newGroup("b");
  const auto c = newGroup("c");
  open(a);
  open(b);
  open(c);
  auto seenA = recordChanges(a);
  auto seenB = recordChanges(b);
  auto seenC = recordChanges(c);
  auto store = container_->read(vantrel::messageStoreProvider);
  const auto parsedBefore = store->parsedMessages();

  const std::string id = peerSends(a, "for a only")["id"];
  ASSERT_TRUE(pumpUntil([&] { return state(a).messages.indexOf(id).has_value(); }));
  EXPECT_TRUE(seenA->count(id));
  EXPECT_EQ(store->parsedMessages() - parsedBefore, 1u);  // three chats open, one parse
  EXPECT_FALSE(seenB->count(id));
  EXPECT_FALSE(seenC->count(id));
  EXPECT_FALSE(state(b).messages.indexOf(id).has_value());
  // The open chat stores the row it shows.
  ASSERT_TRUE(pumpUntil([&] {
    auto rows = platform::blockOn(db_->loadMessages(a, 10));
    return std::any_of(rows.begin(), rows.end(), [&](const json& r) { return r["id"] == id; });
  }));
}

TEST_F(ChatRoutingTest, AMessageOfAChatNobodyOpenedIsStoredByTheStore) {
  signIn();
  const auto a = newGroup("a");
  const auto closed = newGroup("closed");
  open(a);
  auto store = container_->read(vantrel::messageStoreProvider);
  EXPECT_FALSE(store->routed(closed));
  const std::string id = peerSends(closed, "while closed")["id"];
  ASSERT_TRUE(pumpUntil([&] {
    auto rows = platform::blockOn(db_->loadMessages(closed, 10));
    // The row is the event's message, whole (written from the socket's own payload).
    return std::any_of(rows.begin(), rows.end(),
                       [&](const json& r) { return r["id"] == id && r["text"] == "while closed"; });
  }));
  EXPECT_TRUE(state(a).messages.empty());
}

TEST_F(ChatRoutingTest, AReadReceiptReplacesOnlyTheMessagesItCovers) {
  signIn();
  const auto conv = newGroup();
  auto& chat = open(conv);
  for (const char* t : {"first", "second", "third"}) ASSERT_TRUE(platform::blockOn(chat.send({{"text", t}}, true), 10s));
  const std::string theirs = peerSends(conv, "from the peer")["id"];
  ASSERT_TRUE(pumpUntil([&] {
    const auto& list = state(conv).messages;
    return list.size() == 4 && list.indexOf(theirs) &&
           std::none_of(list.begin(), list.end(), [](const auto& m) { return m.pending; });
  }));
  const vantrel::MessageList before = state(conv).messages;  // newest first: theirs, third, second, first
  ASSERT_EQ(before[0].id, theirs);
  const std::string second = before[2].id;

  push("receipt:read", {{"conversationId", conv}, {"userId", peerId_}, {"untilMessageId", second}});
  ASSERT_TRUE(pumpUntil([&] { return !state(conv).messages.at(2).readBy.empty(); }));
  const auto& after = state(conv).messages;
  EXPECT_EQ(state(conv).changes.changed, (std::vector<std::string>{second, before[3].id}));
  EXPECT_TRUE(state(conv).changes.added.empty());
  EXPECT_TRUE(state(conv).changes.removed.empty());
  EXPECT_EQ(after.pointer(0), before.pointer(0));  // the peer's own message
  EXPECT_EQ(after.pointer(1), before.pointer(1));  // newer than the receipt
  EXPECT_TRUE(after[1].readBy.empty());
  EXPECT_NE(after.pointer(3), before.pointer(3));
  EXPECT_EQ(after[3].readBy.at(0).userId, peerId_);
}

TEST_F(ChatRoutingTest, RoutingEndsWithTheAccountAndResumesAtTheNextSignIn) {
  signIn();
  const auto conv = newGroup();
  auto store = container_->read(vantrel::messageStoreProvider);
  // The account's scope, as the session opens it at sign-in: the chat controllers live there.
  auto scope = std::make_unique<platform::state::ProviderContainer>(*container_);
  open(conv);
  ASSERT_TRUE(store->routed(conv));
  const std::string before = peerSends(conv, "before sign-out")["id"];
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.indexOf(before).has_value(); }));

  scope.reset();  // sign-out: the account's controllers end, and their routes with them
  EXPECT_FALSE(store->routed(conv));
  const std::string signedOut = peerSends(conv, "while signed out")["id"];
  ASSERT_TRUE(pumpUntil([&] {  // nobody handles it, so the store writes it itself
    auto rows = platform::blockOn(db_->loadMessages(conv, 10));
    return std::any_of(rows.begin(), rows.end(), [&](const json& r) { return r["id"] == signedOut; });
  }));

  scope = std::make_unique<platform::state::ProviderContainer>(*container_);  // the next sign-in
  open(conv);
  ASSERT_TRUE(store->routed(conv));
  auto seen = recordChanges(conv);
  const auto parsedBefore = store->parsedMessages();
  const std::string after = peerSends(conv, "after sign-in")["id"];
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.indexOf(after).has_value(); }));
  EXPECT_TRUE(seen->count(after));
  EXPECT_EQ(store->parsedMessages() - parsedBefore, 1u);
  const auto& list = state(conv).messages;
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const auto& m) { return m.id == after; }), 1);
  EXPECT_TRUE(list.indexOf(signedOut).has_value());  // the new controller's first fill has it
  subs_.clear();
  scope.reset();
}

}  // namespace
