// The chat controller against the development server: history, sending, realtime events.
#include "application/core/chat/chat_controller.h"

#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/composer/composer_controller.h"
#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/delete_message_scope.h"
#include "application/core/chat/optimistic_message_id.h"
#include "application/core/chat/prefs/media_prefetch.h"
#include "application/core/chat/send_diagnostics.h"
#include "application/core/network/network_reachability.h"
#include "application/core/data/typing_notifier.h"
#include "application/core/shell/window_focus.h"
#include "platform/http/client.h"
#include "tests/application/core/chat/chat_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using vantrel::isOptimisticTempId;

namespace {

// What the composer hands over in a group chat, and the keys each payload must reach the server
// with: the writer's order, then the controller's `clientSendId` and `conversationId`.
struct WireCase {
  std::string name;
  vantrel::ComposerPayload payload;
  std::vector<std::string> keys;
  std::string nested;  // a map inside the payload whose order is checked too
  std::vector<std::string> nestedKeys;
};

// The text case has to stay first, since the caller checks mentions and replyToId on the first
// received payload.
std::vector<WireCase> composedPayloads(const std::string& replyToId, const std::string& mentioned) {
  const vantrel::StickerRef sticker{.packId = "pack", .file = "wave.webp", .size = 150.0};
  // An ordered_json keeps the keys as inserted. A plain json object would sort them, and the order
  // check would then prove nothing.
  const nlohmann::ordered_json media = {
      {"url", "/api/media/files/f1"}, {"mimeType", "image/jpeg"}, {"width", 4}, {"height", 3}};
  return {
      {"text with mention and reply", vantrel::textPayload({"hi @Demo Two", replyToId, {mentioned}, std::nullopt}),
       {"type", "text", "replyToId", "mentions", "clientSendId", "conversationId"}, "", {}},
      {"sticker", vantrel::stickerPayload(sticker, "shake"),
       {"type", "sticker", "bubbleEffect", "clientSendId", "conversationId"}, "sticker", {"packId", "file", "size"}},
      {"media", vantrel::mediaPayload("image", media, " look ", replyToId, "sight"),
       {"type", "media", "text", "replyToId", "bubbleEffect", "clientSendId", "conversationId"}, "media",
       {"url", "mimeType", "width", "height"}},
  };
}

// Adds helpers to the shared chat fixture: the key order check used by both the socket and the
// HTTP test, a loop that moves fake time and real I/O together, and a counter for history
// requests.
class ChatControllerTest : public testsupport::ChatTest {
 protected:
  // Sends the composed payloads into a new group, over the socket or (without one) over HTTP, and
  // checks the keys the server received.
  void expectComposedKeyOrderOnTheWire(const std::string& conv, const std::string& quoted, const std::string& via) {
    const std::string& peer = peerId_;
    const auto cases = composedPayloads(quoted, peer);
    auto send = vantrel::chatControllerSend(*container_);
    // One send is awaited before the next begins, so the server receives the payloads in the order
    // of the cases and they can be compared by index.
    for (const auto& c : cases) EXPECT_TRUE(platform::blockOn(send(conv, c.payload), 10s)) << c.name;
    // The extra message is the quoted one, which the caller had the peer write first. The outbox
    // must be empty as well, so that no row is left that could be sent later.
    ASSERT_TRUE(pumpUntil([&] { return serverMessages(conv).size() == cases.size() + 1 && outbox(conv).empty(); }));
    const auto got = receivedPayloads(conv);
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].name);
      EXPECT_EQ(got[i].via, via);
      EXPECT_EQ(keysOf(got[i].payload), cases[i].keys) << got[i].payload.dump();
      // Only cases that name a nested map have its keys checked.
      if (!cases[i].nested.empty()) {
        EXPECT_EQ(keysOf(got[i].payload[cases[i].nested]), cases[i].nestedKeys);
      }
      EXPECT_EQ(got[i].payload["conversationId"], conv);
      // The key on the wire is the temporary id the controller made for the bubble.
      EXPECT_TRUE(isOptimisticTempId(got[i].payload["clientSendId"].get<std::string>()));
    }
    EXPECT_EQ(got[0].payload["mentions"], nlohmann::ordered_json::array({peer}));
    EXPECT_EQ(got[0].payload["replyToId"], quoted);

    // A caller's own clientSendId is replaced where it stands.
    auto own = chat(conv).send({{"type", "text"}, {"clientSendId", "caller-key"}, {"text", "mine"}}, true);
    ASSERT_TRUE(platform::blockOn(std::move(own), 10s));
    const auto last = receivedPayloads(conv).back();
    EXPECT_EQ(last.via, via);
    // The clientSendId stays in second place where the caller put it and only its value changes;
    // conversationId is appended at the end.
    EXPECT_EQ(keysOf(last.payload), (std::vector<std::string>{"type", "clientSendId", "text", "conversationId"}));
    EXPECT_NE(last.payload["clientSendId"], "caller-key");
  }

  // Drives fake timers and real I/O until `done` (at most ~20 s of fake time).
  static bool advanceUntil(platform::FakeClock& clock, const std::function<bool()>& done) {
    // Each round moves the fake clock by 50 ms, which fires due timers, and then gives real I/O 5
    // ms to react. 400 rounds make 20 s of fake time.
    for (int i = 0; i < 400 && !done(); ++i) {
      clock.advance(50ms);
      pumpFor(5ms);
    }
    // Asked once more, because the last round may have been the one that finished it.
    return done();
  }
  // Counts from the server's request log, so the number covers what happened since the log was
  // last reset. The path must match exactly.
  int messagesGets(const std::string& id) {
    int n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["method"] == "GET" && r["path"] == "/api/conversations/" + id + "/messages") ++n;
    return n;
  }
};

TEST_F(ChatControllerTest, ComposedPayloadsReachTheServerInTheirKeyOrderOverTheSocket) {
  signIn();
  const auto conv = newGroup();
  // Written before the chat is opened, so the message to reply to already exists on the server.
  const std::string quoted = peerSays(conv, "quote me");
  open(conv);
  expectComposedKeyOrderOnTheWire(conv, quoted, "socket");
}

TEST_F(ChatControllerTest, ComposedPayloadsKeepTheirKeyOrderInTheHttpFallback) {
  // Without a socket the same payloads have to take the HTTP path, with the same keys expected.
  signIn("demo1@example.com", /*connectSocket=*/false);
  const auto conv = newGroup();
  const std::string quoted = peerSays(conv, "quote me");
  open(conv);
  expectComposedKeyOrderOnTheWire(conv, quoted, "http");
}

TEST_F(ChatControllerTest, OptimisticSendIsReplacedByTheServerCopyKeepingItsTime) {
  signIn();
  const auto conv = newGroup();
  auto& c = open(conv);
  // Not awaited yet: the check that follows needs the state as it is straight after the call.
  auto delivery = c.send({{"text", "hello"}, {"clientSendId", "caller-key"}}, /*awaitDelivery=*/true);
  // The bubble is there before anything was awaited.
  ASSERT_EQ(state(conv).messages.size(), 1u);
  // A copy, because the list entry is replaced by the server's message later on.
  const auto bubble = state(conv).messages[0];
  EXPECT_TRUE(isOptimisticTempId(bubble.id));
  EXPECT_TRUE(bubble.pending);
  // The bubble's id is also its clientSendId, which links the server's copy to the bubble.
  EXPECT_EQ(bubble.clientSendId, bubble.id);

  EXPECT_TRUE(platform::blockOn(std::move(delivery), 10s));
  ASSERT_TRUE(pumpUntilDelivered());  // the realtime echo has arrived too: still one entry
  ASSERT_EQ(state(conv).messages.size(), 1u);
  const auto confirmed = state(conv).messages[0];
  EXPECT_FALSE(isOptimisticTempId(confirmed.id));
  EXPECT_FALSE(confirmed.pending);
  // The local creation time is kept, so the bubble does not jump to another place when it is
  // confirmed.
  EXPECT_EQ(confirmed.createdAt, bubble.createdAt);
  EXPECT_EQ(confirmed.text, "hello");
  EXPECT_EQ(serverCountWithKey(conv, bubble.id), 1);
  EXPECT_EQ(serverCountWithKey(conv, "caller-key"), 0);
  EXPECT_TRUE(outbox(conv).empty());
}

TEST_F(ChatControllerTest, SocketDownPostsOverHttpAndRetriesGatewayErrors) {
  signIn("demo1@example.com", /*connectSocket=*/false);
  const auto conv = newGroup();
  auto& c = open(conv);
  // Retry delays run on the fake clock, so the test does not sit through them. The wall time is
  // set to the present before anything is sent.
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  vantrel::clearSendDiagnostics();
  // The first two posts get a 503 and the third goes through, within the three retries the
  // diagnostics count.
  failPosts({503, 503});
  auto delivery = c.send({{"text", "over http"}}, true);
  // Blocking right away would hang, since the delays pass only while the clock is being advanced.
  ASSERT_TRUE(advanceUntil(clock, [&] { return delivery.isDone(); }));
  EXPECT_TRUE(platform::blockOn(std::move(delivery)));
  std::vector<std::string> lines;
  for (const auto& l : vantrel::sendDiagnosticsLines()) lines.push_back(l.line);
  auto has = [&](const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("socket down → HTTP POST (Not connected)"));
  EXPECT_TRUE(has("HTTP 503 → retry 1/3"));
  EXPECT_TRUE(has("HTTP 503 → retry 2/3"));
  EXPECT_EQ(serverCountWithText(conv, "over http"), 1);
  ASSERT_EQ(state(conv).messages.size(), 1u);
  EXPECT_FALSE(state(conv).messages[0].pending);
}

TEST_F(ChatControllerTest, ClientErrorFailsTheBubbleAndQueuesTheOutboxRow) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  // A 400 is not repeated: one injected failure is enough to fail the bubble.
  failPosts({400});
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "refused"}, {"replyToId", "m_unknown"}}, true), 10s));
  ASSERT_EQ(state(conv).messages.size(), 1u);
  const auto& failed = state(conv).messages[0];
  // A failed message is still pending; the failed flag is set in addition. Code that looks at
  // pending alone cannot tell the two states apart.
  EXPECT_TRUE(failed.pending);
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.text, "refused");
  // The quoted id is not known here, so the bubble has no reply preview.
  EXPECT_FALSE(failed.replyTo.has_value());
  auto rows = outbox(conv);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, failed.id);
  // The row carries the conversation id in its payload, and the error is the text of the server's
  // answer.
  EXPECT_EQ(rows[0].payload["conversationId"], conv);
  EXPECT_EQ(rows[0].lastError, "Injected failure");
  EXPECT_EQ(serverCountWithText(conv, "refused"), 0);
}

TEST_F(ChatControllerTest, OfflineSendsWaitInTheOutboxAndAreDeliveredOnceWhenOnline) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  auto service = container_->read(vantrel::outboxServiceProvider);  // starts listening
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  // With awaitDelivery set, an offline send returns false at once and leaves its row in the
  // outbox.
  for (const char* t : {"one", "two", "three"}) EXPECT_FALSE(platform::blockOn(c.send({{"text", t}}, true)));
  ASSERT_EQ(outbox(conv).size(), 3u);
  for (const auto& m : state(conv).messages) {
    EXPECT_TRUE(m.pending);
    // Waiting for a connection is not a failure, so these bubbles must not be marked as failed.
    EXPECT_FALSE(m.failed);
  }
  // The temporary ids are copied now, because delivery replaces them in the list. They are the
  // keys used below to count the copies on the server.
  const auto keys = [&] {
    std::vector<std::string> k;
    for (const auto& m : state(conv).messages) k.push_back(m.id);
    return k;
  }();
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);  // sending is possible again
  // An empty outbox alone is not enough: the bubbles must have been replaced by confirmed messages
  // too.
  ASSERT_TRUE(pumpUntil([&] {
    const auto& list = state(conv).messages;
    return outbox(conv).empty() && list.size() == 3 &&
           std::none_of(list.begin(), list.end(), [](const auto& m) { return m.pending; });
  }));
  // A later trigger (the socket connecting) finds nothing left to send.
  auto socket = container_->read(vantrel::socketProvider);
  socket->setServerOrigin(server_->url());
  socket->connect(token_);
  ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
  platform::blockOn(service->flush());
  ASSERT_TRUE(testsupport::pumpUntilIdle());  // the awaited flush and what it queued have run
  // Exactly one copy per key, although going online, connecting and the explicit flush could each
  // have sent it.
  for (const auto& k : keys) EXPECT_EQ(serverCountWithKey(conv, k), 1) << k;
  EXPECT_EQ(state(conv).messages.size(), 3u);
}

TEST_F(ChatControllerTest, NewestPageSetsHasMoreFromItsSizeAndOlderPagesAppend) {
  signIn("demo1@example.com", false);
  const auto start = std::chrono::system_clock::now() - 2h;
  const auto full = newGroup("full");
  seed(full, 120, start, 1000);
  const auto short49 = newGroup("short");
  seed(short49, 49, start, 1000);

  auto& c = open(full);
  // The first page has 50 entries. A full page means there may be more; the 49 of the short chat
  // show that its history has ended.
  EXPECT_EQ(state(full).messages.size(), 50u);
  EXPECT_TRUE(state(full).hasMore);
  open(short49);
  EXPECT_EQ(state(short49).messages.size(), 49u);
  EXPECT_FALSE(state(short49).hasMore);

  // The page holds the 70 messages that remain, so 50 + 70 = 120. Since 70 is fewer than the 100
  // asked for, hasMore becomes false.
  platform::blockOn(c.loadMore(500));  // clamped to 100
  EXPECT_EQ(state(full).messages.size(), 120u);
  EXPECT_FALSE(state(full).hasMore);
  const auto& list = state(full).messages;
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return vantrel::compareMessagesNewestFirst(a, b) < 0;
  }));
  EXPECT_EQ(list.back().text, "seed 0");
}

TEST_F(ChatControllerTest, AFourHourGapIsFilledInPagesOf100OnceWithin15Seconds) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  const auto now = std::chrono::system_clock::now();
  // Two blocks hours apart: the newest page of 50 takes the 30 new messages and just 20 of the old
  // ones, leaving 230 to be filled in.
  seed(conv, 250, now - 5h, 1000, "old");
  seed(conv, 30, now - 10min, 1000, "new");
  // Resets the log before opening, so that the counts below start from zero.
  server_->call("POST", "/api/dev/reset-log");
  auto& c = open(conv);
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.size() == 280; }));
  EXPECT_EQ(messagesGets(conv), 4);  // the newest page, then 100 + 100 + 30
  // This adds one request for the newest page and nothing more, which takes the count from 4 to 5.
  platform::blockOn(c.reloadLatest());
  ASSERT_TRUE(testsupport::pumpUntilIdle());  // a second fill would have been started by the reload
  EXPECT_EQ(messagesGets(conv), 5);  // within 15 s of a completed fill: no second fill
}

TEST_F(ChatControllerTest, DeletionsFromElsewhereAndOfUnsentMessages) {
  signIn();
  const auto conv = newGroup();
  seed(conv, 2, std::chrono::system_clock::now() - 1min, 1000);
  auto& c = open(conv);
  ASSERT_EQ(state(conv).messages.size(), 2u);
  // A copy of the message before its deletion, to compare with the tombstone that takes its place.
  const auto target = state(conv).messages[1];
  peerDeletes(target.id);
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages[1].deleted; }));
  const auto& tomb = state(conv).messages[1];
  // The tombstone keeps the id, type and time, so the entry stays where it was; only its text is
  // gone.
  EXPECT_EQ(tomb.id, target.id);
  EXPECT_EQ(tomb.type, "text");
  EXPECT_FALSE(tomb.text.has_value());
  EXPECT_EQ(tomb.createdAt, target.createdAt);

  // A queued own message deleted before it went out is never delivered.
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "never mind"}}, true)));
  // The list is sorted newest first, so the message just sent is at index 0.
  const auto temp = state(conv).messages[0].id;
  // Deleting must remove the outbox row along with the bubble, or the flush after going online
  // would deliver the message.
  platform::blockOn(c.deleteMessage(temp));
  EXPECT_EQ(state(conv).messages.size(), 2u);
  EXPECT_TRUE(outbox(conv).empty());
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);
  platform::blockOn(container_->read(vantrel::outboxServiceProvider)->flush());
  ASSERT_TRUE(testsupport::pumpUntilIdle());  // the awaited flush and what it queued have run
  EXPECT_EQ(serverCountWithText(conv, "never mind"), 0);
}

TEST_F(ChatControllerTest, AMessageDeletedWhileItsSendIsInFlightStaysDeleted) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  // While paused, the server holds its HTTP answers, so the send stays in flight for as long as
  // the test needs.
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  auto delivery = c.send({{"text", "oops"}}, true);
  // Gives the request time to leave before the message is deleted.
  pumpFor(100ms);
  const auto temp = state(conv).messages.at(0).id;
  platform::blockOn(c.deleteMessage(temp));
  EXPECT_TRUE(state(conv).messages.empty());
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  // The result is not checked: what counts is that the late answer does not bring the bubble back.
  platform::blockOn(std::move(delivery), 10s);
  platform::blockOn(c.reloadLatest());  // the server still lists it; it does not come back here
  EXPECT_TRUE(state(conv).messages.empty());
  EXPECT_TRUE(outbox(conv).empty());
}

TEST_F(ChatControllerTest, AServerTombstoneFromAReloadReplacesTheLocalCopy) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  seed(conv, 1, std::chrono::system_clock::now() - 1min, 1000, "gone soon");
  auto& c = open(conv);
  ASSERT_EQ(state(conv).messages.size(), 1u);
  // There is no socket in this test, so the reload is the only way the deletion can arrive.
  peerDeletes(state(conv).messages[0].id);
  platform::blockOn(c.reloadLatest());
  ASSERT_EQ(state(conv).messages.size(), 1u);
  EXPECT_TRUE(state(conv).messages[0].deleted);
  EXPECT_FALSE(state(conv).messages[0].text.has_value());
}

TEST_F(ChatControllerTest, ReceiptsApplyOnceAndOnlyToTheirConversation) {
  signIn();
  const auto conv = newGroup();
  const auto other = newGroup("other");
  auto& c = open(conv);
  open(other);
  ASSERT_TRUE(platform::blockOn(c.send({{"text", "receipt me"}}, true), 10s));
  // A receipt for the other open chat, which must leave this one's message untouched.
  push("receipt:delivered", {{"conversationId", other}, {"messageId", "x"}, {"userId", peerId_}});
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_TRUE(state(conv).messages.at(0).deliveredTo.empty());
  // Sent twice and without a message id: it applies to the own message in this chat, but a user is
  // listed only once.
  for (int i = 0; i < 2; ++i) push("receipt:delivered", {{"conversationId", conv}, {"userId", peerId_}});
  push("receipt:delivered", {{"userId", meId_}});  // the own user never counts
  ASSERT_TRUE(pumpUntil([&] { return !state(conv).messages.at(0).deliveredTo.empty(); }));
  ASSERT_TRUE(pumpUntilDelivered());  // the repeated and the own receipt have been handled too
  EXPECT_EQ(state(conv).messages.at(0).deliveredTo.size(), 1u);
  // A read receipt that points to a message not known here still marks the own message as read.
  push("receipt:read", {{"conversationId", conv}, {"userId", peerId_}, {"untilMessageId", "unknown"}});
  ASSERT_TRUE(pumpUntil([&] { return !state(conv).messages.at(0).readBy.empty(); }));
  EXPECT_EQ(state(conv).messages.at(0).readBy[0].userId, peerId_);
}

// What the message info and the delete dialog say is read off these receipts.
TEST_F(ChatControllerTest, ReceiptsFollowWhatReallyHappenedToEachMessage) {
  signIn();
  const auto conv = newGroup();
  auto& c = open(conv);
  // Searches the current list at each call, because entries are replaced as receipts arrive and a
  // kept reference could go stale. A missing text throws instead of returning something made up.
  auto byText = [&](const std::string& text) -> const vantrel::Message& {
    for (const auto& m : state(conv).messages)
      if (m.text == text) return m;
    throw std::runtime_error("no message " + text);
  };
  // The peer is away: the message reaches nobody, so deleting it stays on this side.
  ASSERT_TRUE(platform::blockOn(c.send({{"text", "while away"}}, true), 10s));
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_TRUE(byText("while away").deliveredTo.empty());
  // With no delivery receipt the deletion is for this user only; the second message, once
  // delivered, shows the opposite.
  EXPECT_TRUE(vantrel::deletesMessageForMeOnly(byText("while away"), meId_));

  // Connected, the peer gets the next one at once: delivered, so a deletion is for everyone.
  connectOther();
  ASSERT_TRUE(platform::blockOn(c.send({{"text", "now online"}}, true), 10s));
  ASSERT_TRUE(pumpUntil([&] { return !byText("now online").deliveredTo.empty(); }));
  EXPECT_EQ(byText("now online").deliveredTo[0].userId, peerId_);
  EXPECT_FALSE(vantrel::deletesMessageForMeOnly(byText("now online"), meId_));

  // The peer reads: what they read was delivered too, also the message sent while away.
  platform::blockOn(other_->emitWithAck("receipt:read", {{"conversationId", conv}}));
  ASSERT_TRUE(pumpUntil([&] { return !byText("while away").readBy.empty(); }));
  for (const char* t : {"while away", "now online"}) {
    // One entry in either list: reading adds the delivery that was missing for the first message
    // and does not repeat the one the second already had.
    EXPECT_EQ(byText(t).readBy.size(), 1u) << t;
    EXPECT_EQ(byText(t).deliveredTo.size(), 1u) << t;
  }
  // A read receipt alone (no delivery receipt came) also counts as delivery.
  ASSERT_TRUE(platform::blockOn(c.send({{"text", "read at once"}}, true), 10s));
  // This user has sent no delivery receipt, so an entry in deliveredTo can come only from the read
  // receipt.
  push("receipt:read", {{"conversationId", conv}, {"userId", "someone-else"}});
  ASSERT_TRUE(pumpUntil([&] { return !byText("read at once").readBy.empty(); }));
  EXPECT_TRUE(vantrel::Message::receiptForUser(byText("read at once").deliveredTo, "someone-else").has_value());

  // This user's own reading shows on the peer's messages once the server has it.
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  vantrel::ChatVisibility::claim(conv);
  peerSays(conv, "from the peer");
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.at(0).text == "from the peer"; }));
  // The message has arrived, but the fake clock has not moved, so the read mark is still waiting
  // for its timer.
  EXPECT_FALSE(vantrel::Message::receiptForUser(byText("from the peer").readBy, meId_).has_value());
  ASSERT_TRUE(advanceUntil(clock, [&] {
    return vantrel::Message::receiptForUser(byText("from the peer").readBy, meId_).has_value();
  }));
  // The own read mark counts as a delivery as well, just as the peer's did.
  EXPECT_TRUE(vantrel::Message::receiptForUser(byText("from the peer").deliveredTo, meId_).has_value());
}

TEST_F(ChatControllerTest, ReadMarkGoesOutOnce600msAfterABurstOnlyWhenFocusedAndOnScreen) {
  signIn();
  const auto conv = newGroup();
  connectOther();
  int receiptsAtPeer = 0;
  // Counts what the peer's connection receives, so a mark is counted only after it has passed
  // through the server.
  auto sub = other_->events("receipt:read").listen([&](const json& p) {
    if (p.value("conversationId", "") == conv) ++receiptsAtPeer;
  });
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  vantrel::ChatVisibility::claim(conv);
  auto& c = chat(conv);
  // Loading must be over before the clock is moved, so that anything opening the chat sets off
  // falls before the baseline count.
  ASSERT_TRUE(pumpUntil([&] { return !state(conv).loading && !c.reloadRunning(); }));
  clock.advance(1s);
  pumpFor(200ms);
  // Opening the chat may already have sent a mark, so the checks below compare with this number
  // and not with zero.
  const int before = receiptsAtPeer;

  auto peerSend = [&](const std::string& text) {
    platform::blockOn(other_->emitWithAck("message:send", {{"conversationId", conv}, {"text", text}}));
  };
  // The three messages arrive at 0, 100 and 200 ms of fake time.
  peerSend("a");
  for (const char* t : {"b", "c"}) {
    clock.advance(100ms);
    peerSend(t);
  }
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.size() == 3; }));
  pumpFor(100ms);
  // Now 550 ms have passed since the last message but 750 ms since the first. A timer that did not
  // restart would have fired already.
  clock.advance(550ms);
  pumpFor(200ms);
  EXPECT_EQ(receiptsAtPeer, before);  // the timer restarts with every message
  // 650 ms after the last message the mark is due, and it goes out once for the whole burst.
  clock.advance(100ms);
  ASSERT_TRUE(pumpUntil([&] { return receiptsAtPeer == before + 1; }));
  clock.advance(2s);
  pumpFor(200ms);
  EXPECT_EQ(receiptsAtPeer, before + 1);

  // Without focus the message still arrives and is shown, but even 2 s later no mark is sent.
  platform::state::notifierOf(*container_, vantrel::windowFocusedProvider).setFocused(false);
  peerSend("d");
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.size() == 4; }));
  clock.advance(2s);
  pumpFor(300ms);
  EXPECT_EQ(receiptsAtPeer, before + 1);
}

TEST_F(ChatControllerTest, AnEditRightAfterSendingWaitsForTheServerIdThenReactAndTranslate) {
  signIn();
  const auto conv = newGroup();
  auto& c = open(conv);
  // Without awaitDelivery the send returns while the message still has its temporary id.
  ASSERT_TRUE(platform::blockOn(c.send({{"text", "first"}})));  // delivery still running
  const auto temp = state(conv).messages.at(0).id;
  // The edit is given the temporary id and has to wait until the server's id is known before it
  // can be sent.
  platform::blockOn(c.edit(temp, "second"), 10s);
  ASSERT_EQ(state(conv).messages.size(), 1u);
  const auto edited = state(conv).messages[0];
  EXPECT_FALSE(isOptimisticTempId(edited.id));
  EXPECT_EQ(edited.text, "second");
  EXPECT_TRUE(edited.editedAt.has_value());
  EXPECT_EQ(serverCountWithText(conv, "second"), 1);

  platform::blockOn(c.react(edited.id, "👍"), 10s);
  ASSERT_EQ(state(conv).messages[0].reactions.size(), 1u);
  // The returned text is a translation of the edited wording, so the edit has to be in place
  // before this call.
  EXPECT_EQ(platform::blockOn(c.translate(edited.id, "hu"), 10s), "[hu] second");
  platform::blockOn(c.translate(edited.id, "de"), 10s);
  // The second language is added beside the first and does not replace it.
  EXPECT_EQ(state(conv).messages[0].translations.size(), 2u);
}

TEST_F(ChatControllerTest, IngestedServerMessagesAreMergedAndStoredForTheirConversationOnly) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  const auto other = newGroup("other");
  auto& c = open(conv);
  json live = {{"id", "m_live_1"}, {"conversationId", conv}, {"senderId", peerId_}, {"type", "location"},
               {"location", {{"lat", 47.5}, {"lng", 19.0}, {"isLive", true}, {"sessionId", "s1"}}},
               {"createdAt", vantrel::formatIsoTime(vantrel::nowTimestamp())}};
  // The same message under another id and conversation; the controller of this chat has to ignore
  // it.
  json elsewhere = live;
  elsewhere["id"] = "m_live_2";
  elsewhere["conversationId"] = other;
  // Ingested before the matching one, so if it were accepted it would show up in the checks below.
  platform::blockOn(c.ingestServerMessage(elsewhere));
  platform::blockOn(c.ingestServerMessage(live));
  ASSERT_EQ(state(conv).messages.size(), 1u);
  EXPECT_EQ(state(conv).messages[0].location->sessionId, "s1");
  // Polls the store, because the row need not be written yet when the ingest call returns.
  ASSERT_TRUE(pumpUntil([&] { return platform::blockOn(db_->loadMessageById("m_live_1")).has_value(); }));
  EXPECT_FALSE(platform::blockOn(db_->loadMessageById("m_live_2")).has_value());
}

TEST_F(ChatControllerTest, StoredMessagesShowBeforeTheReloadAndASendDoesNotWaitForIt) {
  signIn();
  const auto conv = newGroup();
  json stored = {{"id", "m_stored"}, {"conversationId", conv}, {"senderId", peerId_}, {"type", "text"},
                 {"text", "from the store"}, {"createdAt", vantrel::formatIsoTime(vantrel::nowTimestamp())}};
  // Stored before the controller exists, so its first look at the store finds the message.
  platform::blockOn(db_->upsertMessages({stored}));
  server_->call("POST", "/api/dev/pause", {{"on", true}});  // REST answers are held; the socket is not
  auto& c = chat(conv);
  // Loading ends with the stored rows while the reload is still held by the server. Both
  // conditions together prove that the list did not come from the network.
  ASSERT_TRUE(pumpUntil([&] { return !state(conv).loading && c.reloadRunning(); }));
  ASSERT_EQ(state(conv).messages.size(), 1u);
  EXPECT_EQ(state(conv).messages[0].text, "from the store");
  EXPECT_TRUE(platform::blockOn(c.send({{"text", "meanwhile"}}, true), 10s));
  // The send was delivered over the socket with the reload still open, so it did not queue behind
  // it.
  EXPECT_TRUE(c.reloadRunning());
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  ASSERT_TRUE(pumpUntil([&] { return !c.reloadRunning(); }));
  // The stored message was never on the server, yet the finished reload does not remove it.
  EXPECT_EQ(state(conv).messages.size(), 2u);
}

TEST_F(ChatControllerTest, RetryingAFailedMessageDeliversItFromItsOutboxRow) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  platform::blockOn(c.retrySend("m_unknown"));  // nothing to retry: nothing happens
  // A single 500 fails the send at once; it is not repeated the way a 503 is.
  failPosts({500});
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "again"}}, true), 10s));
  // A copy for comparing times after the retry has replaced the entry.
  const auto failed = state(conv).messages.at(0);
  ASSERT_TRUE(failed.failed);
  platform::blockOn(c.retrySend(failed.id), 10s);
  ASSERT_EQ(state(conv).messages.size(), 1u);
  EXPECT_FALSE(state(conv).messages[0].pending);
  EXPECT_FALSE(state(conv).messages[0].failed);
  // The retry keeps the first attempt's time, so the message stays in its place.
  EXPECT_EQ(state(conv).messages[0].createdAt, failed.createdAt);
  EXPECT_TRUE(outbox(conv).empty());
  EXPECT_EQ(serverCountWithText(conv, "again"), 1);
}

TEST_F(ChatControllerTest, AConversationIdStaysOneSegmentOfTheHistoryPath) {
  signIn("demo1@example.com", false);
  server_->call("POST", "/api/dev/reset-log");
  // An id with dot segments, slashes and a question mark. Put into the path unescaped, it would
  // lead to /api/users/me with a query.
  open("../../users/me?x=");
  const json log = server_->call("GET", "/api/dev/requests");
  bool escaped = false;
  for (const auto& r : log["requests"]) {
    EXPECT_NE(r["path"], "/api/users/me");
    // The slashes, the question mark and the equals sign are percent-encoded, which keeps the id a
    // single segment.
    escaped = escaped || r["path"] == "/api/conversations/..%2F..%2Fusers%2Fme%3Fx%3D/messages";
  }
  EXPECT_TRUE(escaped);
}

TEST_F(ChatControllerTest, ANewPeerMessageClearsThePeersTypingMarkAndAFlushRunsOnce) {
  signIn();
  const auto conv = newGroup();
  connectOther();
  open(conv);
  // Reads the provider at each call, so the checks before and after the message see the current
  // set.
  const auto& typing = [&]() -> const std::set<std::string>& {
    return container_->read(vantrel::typingForConversationProvider(conv));
  };
  other_->emitTyping(conv, true);
  ASSERT_TRUE(pumpUntil([&] { return typing().count(peerId_) == 1; }));
  platform::blockOn(other_->emitWithAck("message:send", {{"conversationId", conv}, {"text", "done typing"}}));
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.size() == 1; }));
  // Checked without further waiting: the mark must be gone by the time the message is in the list.
  EXPECT_EQ(typing().count(peerId_), 0u);

  auto service = container_->read(vantrel::outboxServiceProvider);
  // Left running on purpose. The second call has to find it in progress, which it could not if the
  // first were awaited here.
  auto first = service->flush();
  auto second = service->flush();
  EXPECT_TRUE(second.isDone());  // returned at once: one flush at a time
  platform::blockOn(std::move(first));
}

TEST_F(ChatControllerTest, APeerImageIsHandedToTheMediaPrefetch) {
  signIn();
  const auto conv = newGroup();
  open(conv);
  std::vector<std::string> fetched;
  auto& prefetch = vantrel::MediaPrefetch::instance();
  // Records the address instead of downloading anything. It refers to the local vector, so it has
  // to be removed from the shared prefetch object before the test ends.
  prefetch.setFetcher([&](std::shared_ptr<vantrel::ApiClient>, std::string url) -> platform::Task<void> {
    fetched.push_back(url);
    co_return;
  });
  prefetch.setEnabled(true);
  server_->call("POST", "/api/dev/chat/as-user",
                {{"email", "demo2@example.com"},
                 {"event", "message:send"},
                 {"payload", {{"conversationId", conv}, {"type", "image"},
                              {"media", {{"url", "/api/media/files/f_peer"}, {"thumbUrl", "/api/media/files/f_peer_t"}}}}}});
  // Kept in a variable so that the shared prefetch object is restored first. A failing ASSERT_TRUE
  // returns from the test at once and would skip that.
  const bool seen = pumpUntil([&] { return !fetched.empty(); });
  prefetch.setEnabled(false);
  prefetch.setFetcher(nullptr);
  ASSERT_TRUE(seen);
  // The thumbnail is fetched, not the full file.
  EXPECT_EQ(fetched[0], "/api/media/files/f_peer_t");
}

TEST_F(ChatControllerTest, AnEncryptedChatNeverSendsClearTextWhenEncryptionFails) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  // The client must have learned that the chat is encrypted before the send; otherwise the text
  // would go out as in an ordinary chat.
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::conversationByIdProvider(conv))->e2eEnabled; }));
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "secret"}}, true), 10s));
  EXPECT_TRUE(state(conv).messages.at(0).failed);
  auto rows = outbox(conv);
  ASSERT_EQ(rows.size(), 1u);
  // The failure is recorded in the outbox row, and the server has no message with the clear text.
  EXPECT_EQ(rows[0].lastError, "Encryption failed");
  EXPECT_EQ(serverCountWithText(conv, "secret"), 0);
}

TEST_F(ChatControllerTest, ChangingTheUserDropsTheControllersMessagesAndWaiters) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  // Offline, the message cannot get a server id, so the edit below is sure to be still waiting
  // when the user changes.
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  EXPECT_FALSE(platform::blockOn(c.send({{"text", "queued"}}, true)));
  const auto temp = state(conv).messages.at(0).id;
  auto editing = c.edit(temp, "edited");  // waits for the server id
  ASSERT_TRUE(testsupport::pumpUntilIdle());  // offline, nothing but a server id can finish it
  EXPECT_FALSE(editing.isDone());
  // An empty optional stands for nobody being signed in.
  vantrel::setInput(*container_, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>());
  EXPECT_TRUE(pumpUntil([&] { return state(conv).messages.empty(); })) << "the old user's messages stayed";
  try {
    // The waiting edit has to end with an error. If the controller just dropped its waiter, this
    // call would run into the 5 s limit and fail with a different text.
    platform::blockOn(std::move(editing), 5s);
    ADD_FAILURE() << "the edit should fail";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "chat closed");
  }
}

}  // namespace

namespace {

// The `limit` of the newest GET of the conversation's messages on the wire.
std::string lastPageLimit(testsupport::DevServer& server, const std::string& conv) {
  // The log is walked to its end and later matches overwrite earlier ones. The result stays empty
  // if no request matched and is "(none)" if the request had no limit.
  std::string limit;
  const json log = server.call("GET", "/api/dev/requests");
  for (const auto& r : log["requests"])
    if (r["method"] == "GET" && r["path"] == "/api/conversations/" + conv + "/messages")
      limit = r.value("query", json::object()).value("limit", std::string("(none)"));
  return limit;
}

int messagePosts(testsupport::DevServer& server, const std::string& conv) {
  int n = 0;
  const json log = server.call("GET", "/api/dev/requests");
  // Each matching entry adds 1, because the condition is a bool. Retries count as separate posts.
  for (const auto& r : log["requests"])
    n += r["method"] == "POST" && r["path"] == "/api/conversations/" + conv + "/messages";
  return n;
}

// Turns a failure into its text so that tests can compare it. A task that succeeds gives a marker
// text, which then shows up in the failed comparison.
std::string failureText(platform::Task<void> t) {
  try {
    platform::blockOn(std::move(t), 30s);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST_F(ChatControllerTest, LoadMoreAsksForAClampedPageAndFallsBackToStoredRows) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup("paging");
  seed(conv, 200, std::chrono::system_clock::now() - 3h, 1000);
  auto& c = open(conv);
  ASSERT_EQ(state(conv).messages.size(), 50u);
  EXPECT_EQ(lastPageLimit(*server_, conv), "50");
  // 500 is lowered to 100, so the list grows from 50 to 150.
  platform::blockOn(c.loadMore(500));
  EXPECT_EQ(lastPageLimit(*server_, conv), "100");
  EXPECT_EQ(state(conv).messages.size(), 150u);
  // Zero is raised to 1, which adds a single message. That page is full for its size, so hasMore
  // stays true.
  platform::blockOn(c.loadMore(0));
  EXPECT_EQ(lastPageLimit(*server_, conv), "1");
  EXPECT_EQ(state(conv).messages.size(), 151u);
  ASSERT_TRUE(state(conv).hasMore);

  // The server refuses the next pages: the rows stored here before the oldest shown fill in.
  const auto oldest = state(conv).messages.back().createdAt;
  std::vector<json> stored;
  // Each row is one second older than the one before, starting just before the oldest message
  // shown, so "local 0" is the newest of them.
  for (int i = 0; i < 30; ++i)
    stored.push_back({{"id", "local-" + std::to_string(i)},
                      {"conversationId", conv},
                      {"senderId", peerId_},
                      {"type", "text"},
                      {"text", "local " + std::to_string(i)},
                      {"createdAt", vantrel::formatIsoTime(oldest - std::chrono::seconds(i + 1))}});
  platform::blockOn(db_->upsertMessages(stored));
  // Two refusals, one for each of the two loadMore calls below. A 400 is not retried, so each call
  // uses up one.
  server_->call("POST", "/api/dev/chat/http-faults",
                {{"clear", true}, {"method", "GET"}, {"path", "/api/conversations/*/messages"}, {"statuses", {400, 400}}});
  platform::blockOn(c.loadMore(20));
  // 151 + 20 = 171, with the newest 20 of the stored rows appended.
  ASSERT_EQ(state(conv).messages.size(), 171u);
  EXPECT_EQ(state(conv).messages.back().text, "local 19");
  EXPECT_TRUE(state(conv).hasMore);  // a full page
  platform::blockOn(c.loadMore(20));
  // Only 10 stored rows are left, fewer than the 20 asked for, so the history counts as ended.
  ASSERT_EQ(state(conv).messages.size(), 181u);
  EXPECT_EQ(state(conv).messages.back().text, "local 29");
  EXPECT_FALSE(state(conv).hasMore);
  // The loading flag has to be cleared on the fallback path too, not only after a successful
  // answer.
  EXPECT_FALSE(state(conv).loadingMore);
}

TEST_F(ChatControllerTest, EnsureMessageLoadedPagesBackUntilItsMessageIsThere) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup("jump");
  seed(conv, 300, std::chrono::system_clock::now() - 3h, 1000);
  std::string target;
  // "seed 0" is the oldest, so "seed 10" is near the far end of the history and needs several
  // pages.
  for (const auto& m : serverMessages(conv))
    if (m["text"] == "seed 10") target = m["id"];
  ASSERT_FALSE(target.empty());
  auto& c = open(conv);
  ASSERT_EQ(state(conv).messages.size(), 50u);
  // Leaves the newest page, already fetched by opening the chat, out of the count.
  server_->call("POST", "/api/dev/reset-log");
  EXPECT_TRUE(platform::blockOn(c.ensureMessageLoaded(target)));
  EXPECT_EQ(messagesGets(conv), 3);  // pages of 100: 150, 250, 300
  EXPECT_EQ(lastPageLimit(*server_, conv), "100");
  EXPECT_EQ(state(conv).messages.size(), 300u);
  // Already there: no request. Nowhere: false once the history ends.
  EXPECT_TRUE(platform::blockOn(c.ensureMessageLoaded(target)));
  // The last page brought just 50 of 100, so the end of the history is known and an unknown id is
  // answered without another request.
  EXPECT_FALSE(platform::blockOn(c.ensureMessageLoaded("m_nowhere")));
  EXPECT_FALSE(platform::blockOn(c.ensureMessageLoaded("")));
  EXPECT_EQ(messagesGets(conv), 3);
}

// Gateway errors are retried 350 ms, then another 700 ms, after the failed attempt.
TEST_F(ChatControllerTest, HttpRetriesWait350ThenAnother700ms) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  failPosts({503, 503});
  // Reset after the chat is open and before the send, so the posts counted are this message's
  // attempts.
  server_->call("POST", "/api/dev/reset-log");
  auto delivery = c.send({{"text", "waits"}}, true);
  // Waits until the given attempt has been answered and the follow-up work has run. Only then is
  // the retry timer set; moving the clock earlier would shift the delay being measured.
  auto settled = [&](int posts) {
    return pumpUntil([&] { return messagePosts(*server_, conv) == posts && platform::http::exchangesInFlight() == 0; }) &&
           testsupport::pumpUntilIdle();
  };
  ASSERT_TRUE(settled(1));
  // One millisecond short of the delay, to show that the retry is not early; the next single
  // millisecond must set it off.
  clock.advance(349ms);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(messagePosts(*server_, conv), 1);
  clock.advance(1ms);
  ASSERT_TRUE(settled(2)) << "no second attempt 350 ms after the first";
  // The second delay is counted from the second failure, so the third attempt comes 1050 ms of
  // fake time after the first.
  clock.advance(699ms);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(messagePosts(*server_, conv), 2);
  clock.advance(1ms);
  ASSERT_TRUE(settled(3)) << "no third attempt 700 ms after the second";
  ASSERT_TRUE(pumpUntil([&] { return delivery.isDone(); }));
  EXPECT_TRUE(platform::blockOn(std::move(delivery)));
  EXPECT_EQ(serverCountWithText(conv, "waits"), 1);
}

// The socket takes the send but never acknowledges it: after 30 s the same payload goes by HTTP.
TEST_F(ChatControllerTest, AnUnacknowledgedSocketSendGoesOverHttpAfter30s) {
  signIn();
  const auto conv = newGroup();
  auto& c = open(conv);
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  // The fault applies to one message:send event: the server takes it but leaves out the
  // acknowledgement.
  server_->call("POST", "/api/dev/chat/socket-faults", {{"clear", true}, {"event", "message:send"}, {"modes", {"noAck"}}});
  server_->call("POST", "/api/dev/reset-log");
  vantrel::clearSendDiagnostics();
  auto delivery = c.send({{"text", "never acked"}}, true);
  ASSERT_EQ(state(conv).messages.size(), 1u);
  // The key is noted while the bubble still has its temporary id, to count the copies on the
  // server later.
  const std::string key = state(conv).messages[0].id;
  // The acknowledgement limit runs from the emit, which follows the outbox row's write: the
  // countdown starts once the server has taken (and not answered) the send.
  ASSERT_TRUE(pumpUntil([&] {
    // An empty request changes nothing and reports how many faults are still waiting. Zero means
    // the send has used up the one set above.
    return server_->call("POST", "/api/dev/chat/socket-faults", nlohmann::json::object())["pending"] == 0;
  })) << "the send never reached the socket";
  // Goes to 29.9 s in small steps with a little real I/O between them, so an early fallback would
  // have the chance to show up as a post.
  for (auto spent = 0ms; spent < 29900ms; spent += 100ms) {
    clock.advance(100ms);
    pumpFor(1ms);
  }
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(messagePosts(*server_, conv), 0) << "HTTP before the acknowledgement limit";
  EXPECT_FALSE(delivery.isDone());
  // The last 100 ms complete the 30 s.
  clock.advance(100ms);
  ASSERT_TRUE(pumpUntil([&] { return delivery.isDone(); }));
  EXPECT_TRUE(platform::blockOn(std::move(delivery)));
  EXPECT_EQ(messagePosts(*server_, conv), 1);
  // The same key reached the server twice, by socket and then by HTTP, and must still give one
  // message.
  EXPECT_EQ(serverCountWithKey(conv, key), 1);
  EXPECT_EQ(serverCountWithText(conv, "never acked"), 1);
  bool viaHttp = false;
  for (const auto& l : vantrel::sendDiagnosticsLines()) viaHttp = viaHttp || l.line.find("socket down → HTTP POST") != std::string::npos;
  EXPECT_TRUE(viaHttp);
  // Faults are state on the server, so they are cleared again at the end.
  server_->call("POST", "/api/dev/chat/reset-faults");
}

TEST_F(ChatControllerTest, AReadReceiptMarksOnlyOwnMessagesUpToItsMessage) {
  signIn();
  const auto conv = newGroup();
  auto& c = open(conv);
  ASSERT_TRUE(platform::blockOn(c.send({{"text", "own 1"}}, true), 10s));
  // The server acts for the peer here, so the peer needs no connection of its own.
  server_->call("POST", "/api/dev/chat/as-user",
                {{"email", "demo2@example.com"}, {"event", "message:send"}, {"payload", {{"conversationId", conv}, {"text", "peer"}}}});
  ASSERT_TRUE(pumpUntil([&] { return state(conv).messages.size() == 2; }));
  ASSERT_TRUE(platform::blockOn(c.send({{"text", "own 2"}}, true), 10s));
  ASSERT_TRUE(platform::blockOn(c.send({{"text", "own 3"}}, true), 10s));
  auto byText = [&](const std::string& text) -> const vantrel::Message& {
    for (const auto& m : state(conv).messages)
      if (m.text == text) return m;
    throw std::runtime_error("no message " + text);
  };
  // A copy of the id, since the entry it comes from changes when the receipt is applied.
  const std::string until = byText("own 2").id;
  push("receipt:read", {{"conversationId", conv}, {"userId", peerId_}, {"untilMessageId", until}});
  ASSERT_TRUE(pumpUntil([&] { return !byText("own 2").readBy.empty(); }));
  // Lets the remaining events be handled, so that the empty lists below are not just a matter of
  // checking too early.
  ASSERT_TRUE(pumpUntilDelivered());
  // The receipt names the second message, and the earlier own one is covered by it as well.
  EXPECT_EQ(byText("own 1").readBy.size(), 1u);
  EXPECT_EQ(byText("own 2").readBy.size(), 1u);
  EXPECT_TRUE(byText("own 3").readBy.empty()) << "a message after the receipt's";
  EXPECT_TRUE(byText("peer").readBy.empty()) << "the peer's own message";
}

TEST_F(ChatControllerTest, EditFailuresSayWhy) {
  signIn("demo1@example.com", false);
  const auto conv = newGroup();
  auto& c = open(conv);
  failPosts({400});
  ASSERT_FALSE(platform::blockOn(c.send({{"text", "refused"}}, true), 10s));
  const std::string failed = state(conv).messages[0].id;
  // A message that failed will not get a server id by itself, so the edit is refused at once
  // instead of waiting.
  EXPECT_EQ(failureText(c.edit(failed, "x")), "Message was not delivered");
  ASSERT_TRUE(platform::blockOn(c.send({{"text", "delivered"}}, true), 10s));  // by HTTP, no socket
  const std::string delivered = state(conv).messages[0].id;
  // Sending can fall back to HTTP, but editing needs the socket, so even a delivered message
  // cannot be edited here.
  EXPECT_EQ(failureText(c.edit(delivered, "y")), "Not connected");
  {
    // A send the server holds: the edit waits for its id, then gives up.
    platform::ScopedFakeClock clock;
    clock.setWallNow(std::chrono::system_clock::now());
    server_->call("POST", "/api/dev/pause", {{"on", true}});
    auto held = c.send({{"text", "held"}}, true);
    const std::string temp = state(conv).messages[0].id;
    auto edit = c.edit(temp, "z");
    // The edit has to be waiting before the clock moves; otherwise its limit would start counting
    // after the jump.
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    // Passes the whole limit in one step, using the controller's own constant so that the test
    // follows a change to it.
    clock.advance(vantrel::ChatController::kEditWaitLimit);
    ASSERT_TRUE(pumpUntil([&] { return edit.isDone(); }));
    EXPECT_EQ(failureText(std::move(edit)), "Message not delivered yet");
    server_->call("POST", "/api/dev/pause", {{"on", false}});
    // The held send is finished before the block ends, while its fake clock still exists.
    ASSERT_TRUE(pumpUntil([&] { return held.isDone(); }));
  }
  // The server's refusal is passed on as it says it.
  auto socket = container_->read(vantrel::socketProvider);
  socket->setServerOrigin(server_->url());
  socket->connect(token_);
  ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
  server_->call("POST", "/api/dev/chat/as-user",
                {{"email", "demo2@example.com"}, {"event", "message:send"}, {"payload", {{"conversationId", conv}, {"text", "theirs"}}}});
  // Found by its text: the outbox may deliver the refused message again once the socket is up,
  // which then sorts above the peer's.
  std::string theirs;
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& m : state(conv).messages)
      if (m.text == "theirs") theirs = m.id;
    return !theirs.empty();
  }));
  // Somebody else's message is refused by the server, and the controller hands on the server's
  // wording unchanged.
  EXPECT_EQ(failureText(c.edit(theirs, "mine now")), "Not allowed.");
}

}  // namespace
