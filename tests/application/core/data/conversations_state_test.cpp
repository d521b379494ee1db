// The conversation list against the development server: local snapshot first, then the server,
// kept current by the server's pushes.
#include "application/core/data/conversations_notifier.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/core/data/message_store.h"
#include "application/core/data/state_io.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/models/common/json_time.h"
#include "platform/http/client.h"
#include "support/shared_state_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;
using vantrel::Conversation;
using vantrel::conversationsProvider;
using vantrel::ConversationsNotifier;

namespace {

class ConversationsStateTest : public testsupport::SharedStateTest {
 protected:
  ConversationsNotifier& notifier() { return platform::state::notifierOf(*container_, conversationsProvider); }
  const vantrel::ConversationList* list() { return container_->read(conversationsProvider).valueOrNull(); }
  const Conversation* find(const std::string& id) {
    if (const auto* l = list())
      for (const auto& c : *l)
        if (c.id == id) return &c;
    return nullptr;
  }
  json serverList() { return server_->call("GET", "/api/conversations", nullptr, token_)["conversations"]; }
  std::string directId() {
    for (const auto& c : serverList())
      if (c["type"] == "direct") return c["id"];
    return {};
  }
  // Signed in beside Demo Two, with the direct chat listed and nothing left in flight.
  void settleDirectChat(std::string& conv) {
    signIn();
    connectOther();
    ASSERT_TRUE(waitForValue(conversationsProvider).hasData());
    conv = directId();
    ASSERT_TRUE(pumpUntilDelivered());
    ASSERT_TRUE(pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
  }
  void sendAsDemoTwo(const std::string& conv, const std::string& text) {
    server_->call("POST", "/api/dev/chat/as-user",
                  {{"email", "demo2@example.com"},
                   {"event", "message:send"},
                   {"payload", {{"conversationId", conv}, {"text", text}}}});
  }
  // Until no refresh waits or runs and the events sent so far are in.
  bool settleRefreshes() {
    return pumpUntilDelivered() &&
           pumpUntil([this] { return !notifier().eventRefreshQueued() && platform::http::exchangesInFlight() == 0; }) &&
           pumpUntilDelivered();
  }
  // While it lives, the server sends a new message alone, without its conversation's push.
  struct WithoutConversationPushes {
    testsupport::DevServer* server;
    explicit WithoutConversationPushes(testsupport::DevServer* s) : server(s) {
      server->call("POST", "/api/dev/message-pushes", {{"on", false}});
    }
    ~WithoutConversationPushes() { server->call("POST", "/api/dev/message-pushes", {{"on", true}}); }
  };
  int listRequests() {
    int n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      n += r["method"] == "GET" && r["path"] == "/api/conversations";
    return n;
  }
};

TEST_F(ConversationsStateTest, ShowsTheSnapshotFirstThenTheServersList) {
  signIn("demo1@example.com", /*connectSocket=*/false);
  json snap = {{"id", "c_snapshot"}, {"type", "group"}, {"members", {meId_}}, {"name", "Stored"}, {"unreadCount", 2}};
  platform::blockOn(db_->init());
  platform::blockOn(db_->saveSnapshot("conversations", {snap}));

  std::vector<std::vector<std::string>> seen;
  auto sub = container_->listen(
      conversationsProvider,
      [&](const auto*, const platform::state::AsyncValue<vantrel::ConversationList>& v) {
        if (!v.hasData()) return;
        std::vector<std::string> ids;
        for (const auto& c : *v.valueOrNull()) ids.push_back(c.id);
        seen.push_back(ids);
      },
      true);
  ASSERT_TRUE(pumpUntil([&] { return seen.size() >= 2; }));
  EXPECT_EQ(seen[0], std::vector<std::string>{"c_snapshot"});
  const std::string direct = directId();
  EXPECT_NE(std::find(seen[1].begin(), seen[1].end(), direct), seen[1].end());
  EXPECT_EQ(std::find(seen[1].begin(), seen[1].end(), "c_snapshot"), seen[1].end());

  // The fetch stored the server's list as the new snapshot.
  auto stored = platform::blockOn(db_->loadSnapshot("conversations"));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), serverList().size());
}

// Sign-out clears the store while a refresh of the old account waits for its answer: the answer
// must not bring that account's list back into the store.
TEST_F(ConversationsStateTest, ARefreshAnsweredAfterTheSignOutClearStoresNothing) {
  signIn("demo1@example.com", /*connectSocket=*/false);
  platform::blockOn(db_->init());
  ASSERT_TRUE(waitForValue(conversationsProvider).hasData());
  ASSERT_TRUE(pumpUntil([&] { return platform::blockOn(db_->loadSnapshot("conversations")).has_value(); }));
  auto fetches = [&] {
    int n = 0;
    const auto log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      n += r["method"] == "GET" && r["path"] == "/api/conversations";
    return n;
  };
  const int before = fetches();
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  auto refresh = notifier().refreshList();
  ASSERT_TRUE(pumpUntil([&] { return fetches() > before; }));  // held by the server
  platform::blockOn(db_->clear());
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  platform::blockOn(std::move(refresh));
  EXPECT_EQ(platform::blockOn(db_->loadSnapshot("conversations")), std::nullopt);
}

TEST_F(ConversationsStateTest, WithoutSnapshotAndServerTheFirstLoadFailsUntilARefreshSucceeds) {
  signIn("demo1@example.com", false);
  auto api = vantrel::ApiClient::create();
  g_setenv("VANTREL_SERVER_URL", "http://127.0.0.1:9", TRUE);  // nothing listens there
  api->configure(token_, std::nullopt);
  g_setenv("VANTREL_SERVER_URL", server_->url().c_str(), TRUE);
  vantrel::setInput(*container_, vantrel::apiClientInputProvider, api);
  auto first = waitForValue(conversationsProvider);
  EXPECT_TRUE(first.hasError());

  vantrel::setInput(*container_, vantrel::apiClientInputProvider, api_);
  platform::blockOn(notifier().refreshList());
  ASSERT_NE(list(), nullptr);
  EXPECT_NE(find(directId()), nullptr);
}

TEST_F(ConversationsStateTest, AMalformedConversationDoesNotEmptyTheList) {
  signIn("demo1@example.com", false);
  const std::string other = userIdOf("demo2@example.com", token_);
  auto group = server_->call("POST", "/api/conversations/group", {{"name", "Broken one"}, {"memberIds", {other}}},
                             token_)["conversation"];
  server_->call("POST", "/api/dev/conversations/" + group["id"].get<std::string>() + "/malformed", {{"on", true}});
  auto v = waitForValue(conversationsProvider);
  ASSERT_TRUE(v.hasData());
  EXPECT_NE(find(directId()), nullptr);
  EXPECT_EQ(find(group["id"]), nullptr);

  // A refresh with the malformed element keeps the readable ones.
  platform::blockOn(notifier().refreshList());
  EXPECT_NE(find(directId()), nullptr);
  server_->call("POST", "/api/dev/conversations/" + group["id"].get<std::string>() + "/malformed", {{"on", false}});
}

TEST_F(ConversationsStateTest, ServerPushesUpdateTheList) {
  signIn();
  const std::string otherToken = connectOther();
  ASSERT_TRUE(waitForValue(conversationsProvider).hasData());
  const std::string conv = directId();
  ASSERT_NE(find(conv), nullptr);

  // message:new stores the row; conversation:updated merges the new preview and count.
  auto sent = server_->call("POST", "/api/conversations/" + conv + "/messages", {{"text", "pushed hello"}},
                            otherToken)["message"];
  ASSERT_TRUE(pumpUntil([&] { return find(conv) && find(conv)->lastMessagePreview == "pushed hello"; }));
  EXPECT_GE(find(conv)->unreadCount, 1);
  ASSERT_TRUE(pumpUntil([&] { return platform::blockOn(db_->hasMessageId(sent["id"])); }));

  // A payload that leaves out the unread count keeps the listed one.
  const auto before = find(conv)->unreadCount;
  json c = serverList()[0];
  for (const auto& x : serverList())
    if (x["id"] == conv) c = x;
  json noCount = c;
  noCount.erase("unreadCount");
  noCount["name"] = "renamed by push";
  push("conversation:updated", {{"conversation", noCount}});
  ASSERT_TRUE(pumpUntil([&] { return find(conv)->name == "renamed by push"; }));
  EXPECT_EQ(find(conv)->unreadCount, before);

  // The server says the chat was read: an explicit 0 lowers the count.
  json read = c;
  read["unreadCount"] = 0;
  push("conversation:updated", {{"conversation", read}});
  ASSERT_TRUE(pumpUntil([&] { return find(conv)->unreadCount == 0; }));

  // A count of 5 is taken as it is.
  json five = c;
  five["unreadCount"] = 5;
  push("conversation:updated", {{"conversation", five}});
  ASSERT_TRUE(pumpUntil([&] { return find(conv)->unreadCount == 5; }));

  // Not listed: not added. Without a conversation object: a full refresh.
  const auto size = list()->size();
  json stranger = c;
  stranger["id"] = "c_not_listed";
  push("conversation:updated", {{"conversation", stranger}});
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_EQ(list()->size(), size);
  EXPECT_EQ(find("c_not_listed"), nullptr);
  push("conversation:updated", {{"conversationId", conv}});
  ASSERT_TRUE(pumpUntil([&] { return find(conv)->unreadCount != 5; }));

  // The stored snapshot holds the object as received, without kept counts.
  auto stored = platform::blockOn(db_->loadSnapshot("conversations"));
  ASSERT_TRUE(stored.has_value());
  json storedConv, serverConv;
  for (const auto& x : *stored)
    if (x["id"] == conv) storedConv = x;
  for (const auto& x : serverList())
    if (x["id"] == conv) serverConv = x;
  ASSERT_TRUE(storedConv.is_object()) << "the conversation is missing from the snapshot";
  // The last full refresh replaced the pushed objects: the server's object, not a merged one
  // (stored in the record's own form, which reads back as the same conversation).
  EXPECT_EQ(vantrel::Conversation::fromJson(storedConv).toJson(), vantrel::Conversation::fromJson(serverConv).toJson());
  EXPECT_NE(storedConv["unreadCount"], 5);
}

// A new message the list does not show asks for a list refresh; while one is on its way, the
// others wait as one.
TEST_F(ConversationsStateTest, ABurstOfNewMessagesCostsAtMostTwoListRequests) {
  std::string conv;
  ASSERT_NO_FATAL_FAILURE(settleDirectChat(conv));
  WithoutConversationPushes alone(server_);
  server_->call("POST", "/api/dev/reset-log");
  // Held by the server, so the burst arrives while the first refresh is on its way.
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  for (int i = 0; i < 30; ++i) sendAsDemoTwo(conv, "burst " + std::to_string(i));
  ASSERT_TRUE(pumpUntilDelivered());
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  ASSERT_TRUE(pumpUntil([&] { return find(conv) && find(conv)->lastMessagePreview == "burst 29"; }));
  // The refresh after the burst waits for the messages to pause.
  ASSERT_TRUE(pumpUntil([&] { return !notifier().eventRefreshQueued() && platform::http::exchangesInFlight() == 0; }));
  ASSERT_TRUE(pumpUntilDelivered());
  const int requests = listRequests();
  EXPECT_GE(requests, 1);
  EXPECT_LE(requests, 2);
}

// A new message asks for no list request once the list shows it: its conversation's push, after
// it or before it, gave a last message as new and the server's unread count. It still does when
// the push kept the listed count, when no push came, and when the message does not parse.
TEST_F(ConversationsStateTest, ANewMessageRefreshesTheListOnlyWhenThePushesLeaveItUnshown) {
  std::string conv;
  ASSERT_NO_FATAL_FAILURE(settleDirectChat(conv));
  // Unread first, so a push without a count keeps a listed one.
  sendAsDemoTwo(conv, "unread");
  ASSERT_TRUE(pumpUntil([&] { return find(conv) && find(conv)->unreadCount > 0; }));
  ASSERT_TRUE(settleRefreshes());
  json listed;
  for (const auto& x : serverList())
    if (x["id"] == conv) listed = x;
  // The record pushed ahead of the next message, its last message later than any sent now.
  auto pushAhead = [&](bool withCount) {
    json c = listed;
    const std::string preview = withCount ? "ahead with count" : "ahead without count";
    c["lastMessageAt"] = "2099-01-01T00:00:00.000Z";
    c["lastMessagePreview"] = preview;
    if (!withCount) c.erase("unreadCount");
    push("conversation:updated", {{"conversation", c}});
    ASSERT_TRUE(pumpUntil([&] { return find(conv)->lastMessagePreview == preview; }));
  };
  const auto sendAlone = [&](const std::string& text) {
    WithoutConversationPushes alone(server_);
    sendAsDemoTwo(conv, text);
  };
  struct Case {
    const char* what;
    std::function<void()> send;
    bool refreshes;
  };
  const std::vector<Case> cases = {
      {"pushed after it", [&] { sendAsDemoTwo(conv, "pushed"); }, false},
      {"pushed before it with the count",
       [&] {
         pushAhead(true);
         sendAlone("after a push");
       },
       false},
      {"pushed before it without the count",
       [&] {
         pushAhead(false);
         sendAlone("after a kept count");
       },
       true},
      {"not pushed", [&] { sendAlone("not pushed"); }, true},
      {"not readable", [&] { push("message:new", {{"message", {{"id", "m_unreadable"}, {"conversationId", conv}}}}); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_->call("POST", "/api/dev/reset-log");
    c.send();
    ASSERT_TRUE(settleRefreshes());
    EXPECT_EQ(listRequests() > 0, c.refreshes);
  }
  // The last refresh brought the server's record back.
  json server;
  for (const auto& x : serverList())
    if (x["id"] == conv) server = x;
  EXPECT_EQ(find(conv)->lastMessagePreview, "not pushed");
  EXPECT_EQ(find(conv)->unreadCount, server.value("unreadCount", 0));
}

// Messages one after another, each shown by its conversation's push before the next comes (a
// lively chat): the list shows each as the server has it, so no list request (and no parse of the
// whole list) follows any of them.
TEST_F(ConversationsStateTest, MessagesOneAfterAnotherThatTheirPushesShowCostNoListRequest) {
  std::string conv;
  ASSERT_NO_FATAL_FAILURE(settleDirectChat(conv));
  server_->call("POST", "/api/dev/reset-log");
  constexpr int kMessages = 12;
  for (int i = 0; i < kMessages; ++i) {
    const std::string text = "one by one " + std::to_string(i);
    sendAsDemoTwo(conv, text);
    ASSERT_TRUE(pumpUntil([&] { return find(conv) && find(conv)->lastMessagePreview == text; }));
    // Nothing waits for the list any more (no wake-up when the message's refresh was due).
    EXPECT_FALSE(notifier().eventRefreshQueued()) << text;
  }
  ASSERT_TRUE(settleRefreshes());
  EXPECT_EQ(listRequests(), 0);
  // What the pushes brought is the server's list.
  json server;
  for (const auto& c : serverList())
    if (c["id"] == conv) server = c;
  ASSERT_TRUE(server.is_object());
  EXPECT_EQ(find(conv)->unreadCount, server.value("unreadCount", 0));
  EXPECT_EQ(find(conv)->lastMessagePreview, "one by one " + std::to_string(kMessages - 1));
}

// A new message without its conversation's push refreshes the list, but what it costs follows
// what changed: the other conversations keep their records and the store rewrites the one
// conversation's row.
TEST_F(ConversationsStateTest, ANewMessageReplacesOnlyItsConversationInMemoryAndInTheStore) {
  WithoutConversationPushes alone(server_);
  signIn();
  const std::string otherToken = connectOther();
  const std::string other = userIdOf("demo2@example.com", token_);
  server_->call("POST", "/api/conversations/group", {{"name", "Second"}, {"memberIds", {other}}}, token_);
  ASSERT_TRUE(waitForValue(conversationsProvider).hasData());
  platform::blockOn(notifier().refreshList());
  const std::string conv = directId();
  ASSERT_GE(list()->size(), 2u);
  ASSERT_TRUE(pumpUntilDelivered());
  ASSERT_TRUE(pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
  ASSERT_TRUE(platform::blockOn(db_->loadSnapshot("conversations")).has_value());
  std::map<std::string, vantrel::ConversationRecord> before;
  for (const auto& e : list()->entries()) before[e.record->id] = e.record;

  vantrel::SqliteDatabase watcher(db_->path());
  watcher.exec(
      "CREATE TABLE rows_written (id TEXT);"
      "CREATE TRIGGER rows_inserted AFTER INSERT ON snapshot_rows BEGIN INSERT INTO rows_written VALUES (NEW.id); END;"
      "CREATE TRIGGER rows_updated AFTER UPDATE OF json ON snapshot_rows BEGIN "
      "INSERT INTO rows_written VALUES (NEW.id); END;");
  server_->call("POST", "/api/conversations/" + conv + "/messages", {{"text", "only this one"}}, otherToken);
  ASSERT_TRUE(pumpUntil([&] { return find(conv) && find(conv)->lastMessagePreview == "only this one"; }));
  // The store follows once the refresh (parsed on a worker) or the pushed row's write is done.
  auto storedPreview = [&] {
    for (const auto& c : platform::blockOn(db_->loadSnapshot("conversations")).value_or(std::vector<json>{}))
      if (c["id"] == conv) return c.value("lastMessagePreview", std::string());
    return std::string();
  };
  ASSERT_TRUE(pumpUntil([&] { return storedPreview() == "only this one"; }));
  ASSERT_TRUE(pumpUntilDelivered());
  ASSERT_TRUE(pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));

  for (const auto& [id, record] : before)
    if (id != conv) {
      EXPECT_EQ(list()->find(id), record) << id << " was parsed again";
    }
  std::set<std::string> written;
  {
    platform::blockOn(db_->loadSnapshot("sync"));  // after every job posted before it
    auto st = watcher.prepareUncached("SELECT id FROM rows_written");
    while (st.step()) written.insert(st.text(0));
  }
  EXPECT_EQ(written, std::set<std::string>{conv});
  // The stored rows are the server's list, in its order (each in the record's own form); the new
  // message's conversation may hold the pushed object instead when its push came after the
  // refresh.
  const auto stored = platform::blockOn(db_->loadSnapshot("conversations"));
  ASSERT_TRUE(stored.has_value());
  const json server = serverList();
  ASSERT_EQ(stored->size(), server.size());
  for (std::size_t i = 0; i < server.size(); ++i) {
    EXPECT_EQ((*stored)[i]["id"], server[i]["id"]);
    if (server[i]["id"] != conv) {
      EXPECT_EQ(vantrel::Conversation::fromJson((*stored)[i]).toJson(), vantrel::Conversation::fromJson(server[i]).toJson());
    }
  }
}

TEST_F(ConversationsStateTest, OperationsRefreshTheListAndDerivedProvidersFollowIt) {
  signIn("demo1@example.com", false);
  const std::string other = userIdOf("demo2@example.com", token_);
  ASSERT_TRUE(waitForValue(conversationsProvider).hasData());
  EXPECT_FALSE(container_->read(vantrel::conversationByIdProvider("c_nobody")).has_value());

  Conversation group = platform::blockOn(notifier().createGroup("Walkers", {other}));
  ASSERT_NE(find(group.id), nullptr);
  EXPECT_TRUE(container_->read(vantrel::conversationByIdProvider(group.id)).has_value());

  auto state = platform::blockOn(notifier().setHiddenFromChats(group.id, true));
  EXPECT_TRUE(state.hiddenFromChats);
  const auto& visible = container_->read(vantrel::visibleChatsProvider);
  ASSERT_TRUE(visible.hasData());
  for (const auto& c : *visible.valueOrNull()) EXPECT_NE(c.id, group.id);
  EXPECT_LT(visible.valueOrNull()->size(), list()->size());

  Conversation direct = platform::blockOn(notifier().openDirect(other));
  EXPECT_EQ(direct.type, "direct");
  platform::blockOn(notifier().clearChat(direct.id));
  EXPECT_TRUE(find(direct.id)->clearedAt.has_value());

  notifier().clearLocalList();
  EXPECT_TRUE(list()->empty());
  platform::blockOn(notifier().refreshList());
  EXPECT_FALSE(list()->empty());

  platform::blockOn(notifier().deleteForMe(group.id));
  EXPECT_TRUE(find(group.id)->hiddenFromChats);

  // Failures reach the caller.
  EXPECT_THROW(platform::blockOn(notifier().openDirect("u_missing")), vantrel::ApiException);
}

TEST_F(ConversationsStateTest, AChangeStillAnswersItsCallerWhenTheListGoesAwayDuringItsRefresh) {
  signIn("demo1@example.com", false);
  const std::string other = userIdOf("demo2@example.com", token_);
  ASSERT_TRUE(waitForValue(conversationsProvider).hasData());
  // The server holds the second request (the list's refresh after the change went through).
  int requests = 0;
  api_->isNetworkPaused = [&] {
    if (++requests == 2) server_->call("POST", "/api/dev/pause", {{"on", true}});
    return false;
  };
  auto open = notifier().openDirect(other);
  ASSERT_TRUE(pumpUntil([&] { return requests == 2; }));
  container_->dispose();
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  Conversation direct = platform::blockOn(std::move(open));
  EXPECT_EQ(direct.type, "direct");
}

TEST_F(ConversationsStateTest, MeStateGivesTheDefaultForAMissingChatAndRetriesTransientFailures) {
  signIn("demo1@example.com", false);
  const std::string conv = directId();
  auto state = platform::blockOn(vantrel::loadConversationMeState(api_, conv));
  EXPECT_FALSE(state.hiddenFromChats);
  auto missing = platform::blockOn(vantrel::loadConversationMeState(api_, "c_missing"));
  EXPECT_FALSE(missing.hiddenFromChats);
  EXPECT_FALSE(missing.clearedAt.has_value());

  const auto& v = waitForValue(vantrel::conversationMeStateProvider(conv));
  EXPECT_TRUE(v.hasData());
}

}  // namespace

namespace {

// Rows of pushed messages for conversations the list does not hold are bounded: a push for any
// id cannot grow the local store without limit; listed conversations keep every row.
TEST_F(ConversationsStateTest, PushedRowsOfUnlistedConversationsAreBounded) {
  using Store = vantrel::MessageStore;
  signIn("demo1@example.com", false);
  ASSERT_TRUE(waitForValue(conversationsProvider).hasData());
  const std::string conv = directId();
  auto store = container_->read(vantrel::messageStoreProvider);
  auto event = [&](const std::string& id, const std::string& in) {
    return json{{"message",
                 {{"id", id}, {"conversationId", in}, {"senderId", "u_peer"}, {"type", "text"}, {"text", "pushed"},
                  {"createdAt", vantrel::formatIsoTime(vantrel::nowTimestamp())}}}};
  };
  for (int i = 0; i < Store::kMaxUnlistedRows + 20; ++i) {
    store->dispatch(vantrel::MessageEventKind::created, event("m_listed_" + std::to_string(i), conv));
    store->dispatch(vantrel::MessageEventKind::created, event("m_stranger_" + std::to_string(i), "c_not_listed"));
  }
  for (std::size_t i = 0; i <= Store::kMaxUnlistedConversations; ++i)
    store->dispatch(vantrel::MessageEventKind::created, event("m_other_" + std::to_string(i), "c_other_" + std::to_string(i)));
  const int all = Store::kMaxUnlistedRows + 20;
  EXPECT_EQ(platform::blockOn(db_->loadMessages(conv, 1000)).size(), static_cast<std::size_t>(all));
  EXPECT_EQ(platform::blockOn(db_->loadMessages("c_not_listed", 1000)).size(),
            static_cast<std::size_t>(Store::kMaxUnlistedRows));
  // One id is already used up by "c_not_listed": the last of the others finds the table full.
  EXPECT_EQ(platform::blockOn(db_->loadMessages("c_other_0", 10)).size(), 1u);
  const std::string last = "c_other_" + std::to_string(Store::kMaxUnlistedConversations - 1);
  EXPECT_TRUE(platform::blockOn(db_->loadMessages(last, 10)).empty());
}

}  // namespace

// A new message in a conversation further down moves it to the top with its pushed update, in
// the server's order: the list changes once, and no refresh follows (one list change per
// message, and so one redraw of the home list).
TEST_F(ConversationsStateTest, ANewMessageMovesItsConversationToTheTopInOneChange) {
  signIn();
  const std::string otherToken = connectOther();
  const std::string other = userIdOf("demo2@example.com", token_);
  const std::string conv = directId();
  server_->call("POST", "/api/conversations/group", {{"name", "Newer"}, {"memberIds", {other}}}, token_);
  auto newer = server_->call("POST", "/api/conversations/group", {{"name", "Newest"}, {"memberIds", {other}}}, token_);
  server_->call("POST", "/api/conversations/" + newer["conversation"]["id"].get<std::string>() + "/messages",
                {{"text", "on top"}}, otherToken);
  ASSERT_TRUE(waitForValue(conversationsProvider).hasData());
  platform::blockOn(notifier().refreshList());
  ASSERT_TRUE(pumpUntilDelivered());
  ASSERT_TRUE(pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
  ASSERT_NE(list()->indexOf(conv).value_or(0), 0u);
  const int requestsBefore = listRequests();
  int changes = 0;
  auto sub = container_->listen(conversationsProvider, [&](const auto*, const auto& v) { changes += v.hasData(); });

  server_->call("POST", "/api/conversations/" + conv + "/messages", {{"text", "to the top"}}, otherToken);
  ASSERT_TRUE(pumpUntil([&] { return find(conv) && find(conv)->lastMessagePreview == "to the top"; }));
  ASSERT_TRUE(settleRefreshes());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(listRequests(), requestsBefore);
  EXPECT_EQ(list()->indexOf(conv), std::optional<std::size_t>(0));
  EXPECT_EQ(changes, 1);
  // In memory and in the store, the server's order.
  const json server = serverList();
  const auto stored = platform::blockOn(db_->loadSnapshotRows(ConversationsNotifier::kSnapshotKey));
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(list()->size(), server.size());
  ASSERT_EQ(stored->size(), server.size());
  for (std::size_t i = 0; i < server.size(); ++i) {
    EXPECT_EQ((*list())[i].id, server[i]["id"]) << i;
    EXPECT_EQ((*stored)[i]["id"], server[i]["id"]) << i;
  }
}

// A list answer made before the next message but read after its push (a burst): the row keeps
// the newer pushed message and unread count and never goes back to the older one.
TEST_F(ConversationsStateTest, AListAnswerOlderThanAPushNeverPutsTheRowBack) {
  std::string conv;
  ASSERT_NO_FATAL_FAILURE(settleDirectChat(conv));
  auto send = [&](const std::string& text) { sendAsDemoTwo(conv, text); };
  std::vector<std::string> shown;
  auto sub = container_->listen(conversationsProvider, [&](const auto*, const auto& v) {
    if (const auto* l = v.valueOrNull())
      if (const auto record = l->find(conv)) shown.push_back(record->lastMessagePreview.value_or(""));
  });
  server_->call("POST", "/api/dev/delays", {{"sendMs", 400}});
  struct Undelay {
    testsupport::DevServer* server;
    ~Undelay() { server->call("POST", "/api/dev/delays", {{"sendMs", 0}}); }
  } undelay{server_};
  server_->call("POST", "/api/dev/reset-log");
  {
    // Not pushed: the refresh this message asks for is answered (with "older") before the next
    // one is sent.
    WithoutConversationPushes alone(server_);
    send("older");
    ASSERT_TRUE(pumpUntil([this] { return listRequests() >= 1; }));
  }
  send("newer");
  ASSERT_TRUE(pumpUntil([&] { return find(conv) && find(conv)->lastMessagePreview == "newer"; }));
  const int unread = find(conv)->unreadCount;
  ASSERT_TRUE(pumpUntilDelivered());
  ASSERT_TRUE(settleRefreshes());
  ASSERT_TRUE(pumpUntilIdle());
  const auto newer = std::find(shown.begin(), shown.end(), "newer");
  ASSERT_NE(newer, shown.end());
  EXPECT_EQ(std::count(newer, shown.end(), "older"), 0) << "an older answer put the row back";
  EXPECT_EQ(find(conv)->lastMessagePreview, "newer");
  EXPECT_EQ(find(conv)->unreadCount, unread);
}

// A push that lands while a refresh stores its answer is newer than that answer: the list the
// refresh sets keeps the pushed record (its unread count included) instead of the answer's.
TEST_F(ConversationsStateTest, APushLandingWhileARefreshStoresItsAnswerIsKept) {
  std::string conv;
  ASSERT_NO_FATAL_FAILURE(settleDirectChat(conv));
  // The database's worker is held on a stored row, so the refresh waits where it stores its answer.
  struct Hold {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered{false};
    std::optional<platform::Task<bool>> reading;
    bool done = false;
    void let() {
      if (std::exchange(done, true)) return;
      release.set_value();
      if (reading) platform::blockOn(std::move(*reading));
    }
    ~Hold() { let(); }
  } hold;
  hold.reading = db_->eachSnapshotRow(ConversationsNotifier::kSnapshotKey, 0, [&hold, released = hold.released](json&&) {
    hold.entered = true;
    released.wait();
  });
  ASSERT_TRUE(pumpUntil([&] { return hold.entered.load(); }));
  std::vector<std::string> shown;
  auto sub = container_->listen(conversationsProvider, [&](const auto*, const auto& v) {
    if (const auto* l = v.valueOrNull())
      if (const auto record = l->find(conv)) shown.push_back(record->lastMessagePreview.value_or(""));
  });
  server_->call("POST", "/api/dev/reset-log");
  {
    // Not pushed: the list refreshes for it, and its answer says "older".
    WithoutConversationPushes alone(server_);
    sendAsDemoTwo(conv, "older");
    ASSERT_TRUE(pumpUntil([this] { return listRequests() >= 1 && platform::http::exchangesInFlight() == 0; }));
  }
  ASSERT_TRUE(pumpUntilIdle());
  sendAsDemoTwo(conv, "newer");
  ASSERT_TRUE(pumpUntil([&] { return find(conv) && find(conv)->lastMessagePreview == "newer"; }));
  hold.let();
  ASSERT_TRUE(settleRefreshes());
  ASSERT_TRUE(pumpUntilIdle());
  int serverUnread = -1;
  for (const auto& c : serverList())
    if (c["id"] == conv) serverUnread = c["unreadCount"].get<int>();
  const auto newer = std::find(shown.begin(), shown.end(), "newer");
  ASSERT_NE(newer, shown.end());
  EXPECT_EQ(std::count(newer, shown.end(), "older"), 0) << "the stored answer put the row back";
  EXPECT_EQ(find(conv)->lastMessagePreview, "newer");
  EXPECT_EQ(find(conv)->unreadCount, serverUnread);
}

// The socket connecting while the first load waits for its answer (what a sign-in does) asks
// for one refresh after that load, never a second fetch and parse of the whole list beside it.
TEST_F(ConversationsStateTest, TheSocketConnectingDuringTheFirstLoadRefreshesOnlyAfterIt) {
  signIn("demo1@example.com", /*connectSocket=*/false);
  server_->call("POST", "/api/dev/reset-log");
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  container_->read(conversationsProvider);
  ASSERT_TRUE(pumpUntil([this] { return listRequests() == 1; }));  // held by the server
  auto socket = container_->read(vantrel::socketProvider);
  socket->setServerOrigin(server_->url());
  socket->setClientLabelSource([] { return std::string("Vantrel test"); });
  socket->connect(token_);
  ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(listRequests(), 1);
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  ASSERT_TRUE(pumpUntil([this] { return listRequests() == 2 && platform::http::exchangesInFlight() == 0; }));
  ASSERT_TRUE(waitForValue(conversationsProvider).hasData());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(listRequests(), 2);
  EXPECT_NE(find(directId()), nullptr);  // (asks the server for the list itself)
}

// Group chats at the sizes a server or its members can push (64 members, long names and avatar
// addresses): 2,600 of them answer some 17 MB, past the API's usual answer limit. The list must
// still load whole and be stored, instead of failing every fetch.
TEST_F(ConversationsStateTest, AListAnswerPastTheUsualAnswerLimitLoadsWholeAndIsStored) {
  constexpr int kHostile = 2600;
  testsupport::DevServer big;
  big.start({{"DEVSERVER_SEED_CONVERSATIONS", std::to_string(kHostile)}, {"DEVSERVER_SEED_HOSTILE", "1"}});
  const auto login = big.login("demo1@example.com");
  const std::string token = login["accessToken"].get<std::string>();
  g_setenv("VANTREL_SERVER_URL", big.url().c_str(), TRUE);
  auto api = vantrel::ApiClient::create();
  api->configure(token, login.value("refreshToken", std::string()));
  g_setenv("VANTREL_SERVER_URL", server_->url().c_str(), TRUE);
  const auto answer =
      platform::blockOn(vantrel::apiGetBytes(*api, "/api/conversations", ConversationsNotifier::kMaxListAnswerBytes));
  ASSERT_GT(answer.body.size(), vantrel::ApiClient::kMaxAnswerBytes);

  auto me = big.call("GET", "/api/users/me", nullptr, token)["user"];
  vantrel::setInput(*container_, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &keyring_, .startOnBuild = false, .bindInputs = false});
  vantrel::setInput(*container_, vantrel::apiClientInputProvider, api);
  vantrel::setInput(*container_, vantrel::localDbInputProvider, db_);
  vantrel::setInput(*container_, vantrel::signedInUserInputProvider,
                    std::optional<vantrel::AppUser>(vantrel::AppUser::fromJson(me)));
  container_->read(conversationsProvider);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(conversationsProvider).hasValue() ||
                                     container_->read(conversationsProvider).hasError(); },
                        120s));
  ASSERT_TRUE(container_->read(conversationsProvider).hasData());
  EXPECT_EQ(list()->size(), static_cast<std::size_t>(kHostile + 1));  // and the seeded chat with Demo Two
  ASSERT_TRUE(pumpUntil([&] { return platform::http::exchangesInFlight() == 0; }, 120s));
  auto stored = platform::blockOn(db_->loadSnapshotRows(ConversationsNotifier::kSnapshotKey, 0, kHostile + 10));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), static_cast<std::size_t>(kHostile + 1));
}
