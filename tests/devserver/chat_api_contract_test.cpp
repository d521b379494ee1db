// The devserver's chat API in the shapes the chat code reads: history pages, sends with their
// fault scripts, the realtime message requests and pushes, search, media listing and pins.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/core/chat/previews/chat_pin.h"
#include "application/models/chat/message.h"
#include "platform/http/request.h"
#include "platform/socketio/client.h"
#include "support/devserver_fixture.h"
#include "tests/platform/socketio/pump.h"

namespace {

using nlohmann::json;
using platform::socketio::Client;
using testsupport::pumpUntil;

// One signed-in member with a socket that records every push.
struct Member {
  std::string token;
  std::string userId;
  std::unique_ptr<Client> socket;
  // In order of arrival and never cleared, so a push that came before anyone waited for it can
  // still be found.
  std::vector<std::pair<std::string, json>> pushes;

  Member(testsupport::DevServer& s, const std::string& email) {
    auto session = s.login(email);
    token = session["accessToken"];
    userId = session["user"]["id"];
    platform::socketio::ClientOptions o;
    o.origin = s.url();
    o.auth = {{"token", token}};
    socket = std::make_unique<Client>(o);
    // Registered before connecting, so that no early push is missed. The handler keeps this
    // object's address, so a Member must stay where it was built; the fixture holds it by
    // unique_ptr.
    socket->onEvent([this](const std::string& name, const json& args, const Client::AckReply&) {
      // Only the first argument is kept; a push without arguments is stored as null.
      pushes.emplace_back(name, args.empty() ? json() : args[0]);
    });
    socket->connect();
    EXPECT_TRUE(pumpUntil([&] { return socket->connected(); }));
  }

  // The acknowledgement's first argument; null when none came within the limit.
  json request(const std::string& event, json payload, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    // An empty optional means still waiting, while a null json inside it means the wait ended with
    // nothing to read. Both reach the caller as null.
    std::optional<json> got;
    socket->emitWithAck(event, json::array({std::move(payload)}), [&](std::optional<json> a) {
      got = a && !a->empty() ? (*a)[0] : json();
    });
    pumpUntil([&] { return got.has_value(); }, limit);
    return got.value_or(json());
  }

  // The payload of the first push of `event` matching `pred`, waiting for it.
  json waitPush(const std::string& event, const std::function<bool(const json&)>& pred = {}) {
    const json* found = nullptr;
    // Each round searches from the oldest push on. Without a predicate, an earlier push of the
    // same event therefore wins over the one a test has just caused.
    pumpUntil([&] {
      for (const auto& [name, p] : pushes)
        if (name == event && (!pred || pred(p))) return (found = &p) != nullptr;
      return false;
    });
    // Returned as a copy, because the vector may move its elements when the next push is added.
    return found ? *found : json();
  }
};

// A call that does not throw counts as 200, and a failure that carries no status as 0.
int statusOf(testsupport::DevServer& s, const std::string& method, const std::string& path, const json& body,
             const std::string& bearer) {
  try {
    s.call(method, path, body, bearer);
    return 200;
  } catch (const platform::http::RequestFailure& f) {
    return f.status().value_or(0);
  }
}

class ChatApiContract : public ::testing::Test {
 protected:
  void SetUp() override {
    server.start();
    me = std::make_unique<Member>(server, "demo1@example.com");
    peer = std::make_unique<Member>(server, "demo2@example.com");
    // The tests need this first conversation to be one that both members share, since they await
    // its pushes on the peer's socket.
    conv = server.call("GET", "/api/conversations", nullptr, me->token)["conversations"][0]["id"];
    messages = "/api/conversations/" + conv + "/messages";
  }
  // Every message the server hands out must pass the client's strict reader.
  static vantrel::Message read(const json& j) { return vantrel::Message::fromJson(j); }

  // Declared before the members, so it is destroyed after them and their sockets close while the
  // server object still exists.
  testsupport::DevServer server;
  std::unique_ptr<Member> me, peer;
  std::string conv, messages;
};

TEST_F(ChatApiContract, HistoryPagesWithHasMoreAndScriptedPostFaults) {
  // 58 old rows two minutes apart, four hours ago, plus the two seeded ones.
  json rows = json::array();
  for (int i = 0; i < 58; ++i) {
    char at[32];
    // Minutes past 08:00 are split into hours and minutes by whole-number division: row 30 gives
    // 60 / 60 = 1 and 60 % 60 = 0, so 09:00, and the last row, 57, gives 09:54.
    std::snprintf(at, sizeof at, "2024-05-01T%02d:%02d:00Z", 8 + i * 2 / 60, i * 2 % 60);
    rows.push_back({{"createdAt", at}, {"text", "old " + std::to_string(i)}});
  }
  auto inserted = server.call("POST", "/api/dev/chat/history",
                              {{"conversationId", conv}, {"email", "demo2@example.com"}, {"messages", rows}})["messages"];
  ASSERT_EQ(inserted.size(), 58u);
  // The time comes back with milliseconds, in the form that is later handed back as the paging
  // cursor.
  EXPECT_EQ(inserted[0]["createdAt"], "2024-05-01T08:00:00.000Z");
  // The server sends in order: once a later push arrived, a history push would have too.
  server.call("POST", "/api/dev/push", {{"email", "demo2@example.com"}, {"event", "test:marker"}, {"payload", {{"n", 1}}}});
  ASSERT_FALSE(peer->waitPush("test:marker").is_null()) << "the marker push never arrived";
  for (const auto& push : peer->pushes) EXPECT_NE(push.first, "message:new");  // history is not pushed

  auto newest = server.call("GET", messages + "?limit=50", nullptr, me->token);
  // 60 messages exist, so the first page holds the two seeded ones and rows 10 to 57, and ten
  // remain.
  ASSERT_EQ(newest["messages"].size(), 50u);
  EXPECT_EQ(newest["hasMore"], true);
  for (const auto& m : newest["messages"]) read(m);
  // Within a page the oldest message comes first, so element 0 is the cursor for the page before
  // it.
  const std::string oldestShown = newest["messages"][0]["createdAt"];
  auto older = server.call("GET", messages + "?limit=50&before=" + oldestShown, nullptr, me->token);
  // Ten and not eleven: the message at the cursor's own time is left out, so pages do not overlap.
  EXPECT_EQ(older["messages"].size(), 10u);
  EXPECT_EQ(older["hasMore"], false);
  EXPECT_EQ(older["messages"][0]["text"], "old 0");

  // 503, 503, then the real answer; the retry keeps the same clientSendId and stores one message.
  server.call("POST", "/api/dev/chat/http-faults",
              {{"method", "POST"}, {"path", "/api/conversations/*/messages"}, {"statuses", {503, 503}}});
  const json payload = {{"text", "hello"}, {"clientSendId", "temp_1"}};
  // Each matching POST uses up one scripted status, so the third one gets through.
  EXPECT_EQ(statusOf(server, "POST", messages, payload, me->token), 503);
  EXPECT_EQ(statusOf(server, "POST", messages, payload, me->token), 503);
  auto first = server.call("POST", messages, payload, me->token)["message"];
  // Repeated after a success, as when the first answer was lost: the known clientSendId must yield
  // the stored message and not a second one.
  auto again = server.call("POST", messages, payload, me->token)["message"];
  EXPECT_EQ(first["id"], again["id"]);
  EXPECT_EQ(read(first).clientSendId, "temp_1");
  // A scripted client error; GETs of the same path are not affected by a POST rule.
  server.call("POST", "/api/dev/chat/http-faults",
              {{"method", "POST"}, {"path", "/api/conversations/*/messages"}, {"statuses", {400}}, {"error", "Bad"}});
  // Asked while the 400 is still waiting, so the GET must neither receive it nor use it up; the
  // POST after it does.
  EXPECT_EQ(statusOf(server, "GET", messages, nullptr, me->token), 200);
  EXPECT_EQ(statusOf(server, "POST", messages, {{"text", "x"}}, me->token), 400);
  auto stored = server.call("GET", "/api/dev/chat/messages/" + conv)["messages"];
  EXPECT_EQ(stored.size(), 61u);  // 2 seeded + 58 inserted + "hello" once
}

TEST_F(ChatApiContract, RealtimeRequestsAcknowledgeAndPushToMembers) {
  auto photo = me->request("message:send", {{"conversationId", conv}, {"type", "image"}, {"clientSendId", "temp_7"},
                                            {"media", {{"url", "/api/media/files/p1"}, {"thumbUrl", "/t/p1"}}}});
  ASSERT_EQ(photo["ok"], true) << photo.dump();
  const std::string photoId = photo["message"]["id"];
  // The reply names the photo only by its id; the preview and thumbnail checked below are filled
  // in by the server.
  auto reply = me->request("message:send", {{"conversationId", conv}, {"text", "look"}, {"replyToId", photoId}});
  auto replyMsg = read(reply["message"]);
  ASSERT_TRUE(replyMsg.replyTo);
  // The photo has no text, so a label stands in for it.
  EXPECT_EQ(replyMsg.replyTo->preview, "\U0001F4F7 Photo");
  EXPECT_EQ(replyMsg.replyTo->thumbUrl, "/t/p1");
  // The match on the id is needed: the photo caused a message:new push as well, and that one came
  // first.
  EXPECT_EQ(read(peer->waitPush("message:new", [&](const json& p) { return p["message"]["id"] == reply["message"]["id"]; })["message"]).text,
            "look");
  const std::string id = replyMsg.id;

  auto edited = me->request("message:edit", {{"messageId", id}, {"text", "look here"}});
  EXPECT_TRUE(read(edited["message"]).editedAt);
  EXPECT_EQ(peer->waitPush("message:edited")["message"]["text"], "look here");
  // Only the sender may edit, even though the peer belongs to the conversation.
  EXPECT_EQ(peer->request("message:edit", {{"messageId", id}, {"text", "not mine"}})["ok"], false);

  auto reacted = peer->request("message:react", {{"messageId", id}, {"emoji", "\U0001F44D"}});
  ASSERT_EQ(read(reacted["message"]).reactions.size(), 1u);
  EXPECT_EQ(me->waitPush("message:reacted")["message"]["reactions"][0]["userId"], peer->userId);
  // The same emoji again takes the reaction back.
  EXPECT_TRUE(peer->request("message:react", {{"messageId", id}, {"emoji", "\U0001F44D"}})["message"]["reactions"].empty());

  // A size that is too large is cut to 240 and accepted, whereas the unknown bubble effect below
  // is refused.
  EXPECT_EQ(me->request("message:stickerSize", {{"messageId", id}, {"size", 500}})["message"]["stickerSize"], 240);
  EXPECT_EQ(me->request("message:bubbleEffect", {{"messageId", id}, {"bubbleEffect", "slap"}})["message"]["bubbleEffect"],
            "slap");
  EXPECT_EQ(me->request("message:bubbleEffect", {{"messageId", id}, {"bubbleEffect", "boom"}})["ok"], false);

  // Receipts carry the conversation.
  EXPECT_EQ(peer->request("receipt:delivered", {{"conversationId", conv}, {"messageId", id}})["ok"], true);
  auto delivered = me->waitPush("receipt:delivered");
  EXPECT_EQ(delivered["conversationId"], conv);
  EXPECT_EQ(delivered["userId"], peer->userId);
  // A read receipt names only the conversation, a delivered one also the message.
  EXPECT_EQ(peer->request("receipt:read", {{"conversationId", conv}})["ok"], true);
  EXPECT_EQ(me->waitPush("receipt:read")["conversationId"], conv);

  // Only the sender deletes for everyone; the peer's own deletion comes through the dev hook.
  EXPECT_EQ(peer->request("message:delete", {{"messageId", id}})["ok"], false);
  EXPECT_EQ(me->request("message:delete", {{"messageId", id}})["ok"], true);
  auto deleted = peer->waitPush("message:deleted");
  // Compared as a whole, so the push may carry these two ids and nothing else, such as the deleted
  // text.
  EXPECT_EQ(deleted, json({{"conversationId", conv}, {"messageId", id}}));
  // The hook acts under the peer's account without using the peer's socket.
  auto peerMsg = server.call("POST", "/api/dev/chat/as-user",
                             {{"email", "demo2@example.com"}, {"event", "message:send"},
                              {"payload", {{"conversationId", conv}, {"text", "from the peer"}}}})["message"];
  server.call("POST", "/api/dev/chat/as-user",
              {{"email", "demo2@example.com"}, {"event", "message:delete"}, {"payload", {{"messageId", peerMsg["id"]}}}});
  // Matched by id, so that a push about the message deleted just before cannot end the wait too
  // early.
  me->waitPush("message:deleted", [&](const json& p) { return p["messageId"] == peerMsg["id"]; });
  auto page = server.call("GET", messages, nullptr, me->token)["messages"];
  // The newest message is last in a page. A deleted one keeps its row there, must still pass the
  // strict reader and has lost its text.
  auto tombstone = read(page.back());
  EXPECT_TRUE(tombstone.deleted);
  EXPECT_FALSE(tombstone.text);

  // Socket faults: a refused send, then one that is never answered.
  server.call("POST", "/api/dev/chat/socket-faults", {{"event", "message:send"}, {"modes", {"error", "noAck"}}});
  EXPECT_EQ(me->request("message:send", {{"conversationId", conv}, {"text", "a"}})["ok"], false);
  // Null here means that no acknowledgement came. The wait is sure to run out, so it is cut to
  // half a second; the next send finds both scripted modes used up.
  EXPECT_TRUE(me->request("message:send", {{"conversationId", conv}, {"text", "b"}}, std::chrono::milliseconds(500)).is_null());
  EXPECT_EQ(me->request("message:send", {{"conversationId", conv}, {"text", "c"}})["ok"], true);
}

TEST_F(ChatApiContract, SearchMediaListingAndPinSnapshot) {
  // Takes the payload by value so that the conversation id can be added, and returns the message
  // as the server stored it.
  auto send = [&](json payload) {
    payload["conversationId"] = conv;
    return me->request("message:send", payload)["message"];
  };
  send({{"text", "see https://example.com/a"}});
  auto image = send({{"type", "image"}, {"media", {{"url", "/api/media/files/i1"}, {"name", "Beach.jpg"}}}});
  send({{"type", "file"}, {"media", {{"url", "/api/media/files/f1"}, {"name", "notes.pdf"}}}});
  // The plain word goes along with the encrypted message, so the search for it below has something
  // to leave out.
  send({{"text", "secret"}, {"encrypted", true}, {"ciphertext", "abc"}});

  auto search = [&](const std::string& query) {
    std::vector<std::string> texts;
    auto found = server.call("GET", messages + "/search?" + query, nullptr, me->token);
    for (const auto& m : found["messages"]) {
      auto msg = read(m);
      // A message without text is listed by its type, which is why the picture shows up as "image"
      // below.
      texts.push_back(msg.text.value_or(msg.type));
    }
    return texts;
  };
  // The query is in capitals and the text is not: the search ignores case.
  EXPECT_EQ(search("q=EXAMPLE&filter=all&limit=50"), std::vector<std::string>{"see https://example.com/a"});
  EXPECT_EQ(search("filter=links&limit=50"), std::vector<std::string>{"see https://example.com/a"});
  // The picture has no text; the query matches its file name, Beach.jpg.
  EXPECT_EQ(search("q=beach&filter=media&limit=50"), std::vector<std::string>{"image"});
  EXPECT_TRUE(search("q=secret&filter=all&limit=50").empty());  // encrypted text is not searchable
  EXPECT_EQ(search("filter=text&limit=2").size(), 2u);

  auto items = server.call("GET", "/api/conversations/" + conv + "/media?type=all&limit=60", nullptr, me->token)["items"];
  // Of the four messages sent, only the picture and the file count as media; the link does not.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["type"], "file");  // newest first
  for (const auto& item : items) {
    for (const char* key : {"messageId", "type", "createdAt", "senderId"}) EXPECT_TRUE(item[key].is_string()) << key;
    EXPECT_TRUE(item["media"].is_object());
  }
  auto older = server.call("GET", "/api/conversations/" + conv + "/media?type=all&limit=60&before=" +
                                      items[0]["createdAt"].get<std::string>(), nullptr, me->token)["items"];
  // The cursor is the file's own time and is left out, so only the older picture remains.
  ASSERT_EQ(older.size(), 1u);
  EXPECT_EQ(older[0]["messageId"], image["id"]);

  // The pin body the chat screen sends, and the conversation it gets back.
  json body = vantrel::pinSnapshotForMessage(read(image)).toJson();
  if (body["thumbUrl"].is_null()) body.erase("thumbUrl");  // sent only when there is one
  body["messageId"] = image["id"];
  auto pinned = server.call("PUT", "/api/conversations/" + conv + "/pin", body, me->token)["conversation"];
  EXPECT_EQ(pinned["pinnedMessageId"], image["id"]);
  EXPECT_EQ(pinned["pinnedPreview"], "\U0001F4F7 Photo");
  EXPECT_EQ(pinned["pinnedMessageType"], "image");
  // The picture was sent without a thumbnail, so its own url takes that place.
  EXPECT_EQ(pinned["pinnedThumbUrl"], "/api/media/files/i1");
  auto unpinned = server.call("DELETE", "/api/conversations/" + conv + "/pin", nullptr, me->token)["conversation"];
  EXPECT_TRUE(unpinned["pinnedMessageId"].is_null());
}

}  // namespace
