// Send-side rules: temp ids, matching a delivered copy, delete scope, outbox kinds, visibility.
#include <gtest/gtest.h>

#include <filesystem>

#include "application/core/chat/chat_visibility.h"
#include "application/core/chat/delete_message_scope.h"
#include "application/core/chat/optimistic_message_id.h"
#include "application/core/chat/outbox_kinds.h"
#include "application/core/chat/outgoing_message_match.h"
#include "platform/async/clock.h"
#include "tests/support/test_env.h"

using namespace std::chrono_literals;
using nlohmann::json;
using vantrel::Message;

namespace {

// Builds a text message from "me" in conversation "c1", stamped with the platform clock cut to
// microseconds. Under a fake clock that is not advanced, messages built here share one time, so a
// rule that looks at time sees no difference unless the test sets createdAt itself. Without a key,
// clientSendId stays unset, which is not the same as blank.
Message own(std::string id, std::string text, std::optional<std::string> key = std::nullopt) {
  Message m;
  m.id = std::move(id);
  m.conversationId = "c1";
  m.senderId = "me";
  m.type = "text";
  m.text = std::move(text);
  m.clientSendId = std::move(key);
  m.createdAt = std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow());
  return m;
}

TEST(ChatSendRules, TempIdsAreDistinctAndRecognised) {
  platform::ScopedFakeClock clock;
  // The fake clock stands still between these two calls, so an id made from the time alone would
  // come out twice.
  const auto a = vantrel::makeOptimisticTempId();
  const auto b = vantrel::makeOptimisticTempId();  // same fake microsecond
  EXPECT_NE(a, b);
  EXPECT_TRUE(vantrel::isOptimisticTempId(a));
  // "temp_" inside an id is not enough; this one begins with "m_".
  EXPECT_FALSE(vantrel::isOptimisticTempId("m_temp_1"));
  // The server's message m7 carries the temp id as its send key, and that is the link the lookup
  // follows from a to "m7".
  std::vector<Message> list = {own("m7", "x", a)};
  EXPECT_EQ(vantrel::serverIdAfterOptimisticSend(a, list), "m7");
  // An id that is not temporary comes back unchanged even though the list holds no m3. A temp id
  // that no message carries, like b below, gives nothing, so a caller has to handle the empty
  // result.
  EXPECT_EQ(vantrel::serverIdAfterOptimisticSend("m3", list), "m3");
  EXPECT_FALSE(vantrel::serverIdAfterOptimisticSend(b, list).has_value());
}

TEST(ChatSendRules, DeliveredCopyMatching) {
  platform::ScopedFakeClock clock;
  // Each row pairs a message from the chat with the payload of a send. When both sides have a key,
  // the keys decide: equal keys match although the texts are "hello" and "other", and different
  // keys refuse equal texts. Text, trimmed, counts only when the message has no key. A temp id,
  // another sender or a deleted message refuses the match even with equal keys.
  struct Case {
    const char* what;
    Message message;
    json payload;
    bool match;
  } cases[] = {
      {"same send key", own("m1", "hello", "temp_1"), {{"text", "other"}, {"clientSendId", "temp_1"}}, true},
      // A queued message with the same text is not the earlier send.
      {"different send keys", own("m1", "hello", "temp_1"), {{"text", "hello"}, {"clientSendId", "temp_2"}}, false},
      {"same text, no key on the message", own("m1", "hello"), {{"text", " hello "}, {"clientSendId", "temp_2"}}, true},
      {"other text", own("m1", "hello"), {{"text", "bye"}}, false},
      {"temp id never matches", own("temp_1", "hello", "temp_1"), {{"text", "hello"}, {"clientSendId", "temp_1"}}, false},
      {"other sender", [] { auto m = own("m1", "hello", "temp_1"); m.senderId = "peer"; return m; }(),
       {{"clientSendId", "temp_1"}}, false},
      {"deleted", [] { auto m = own("m1", "hello", "temp_1"); m.deleted = true; return m; }(),
       {{"clientSendId", "temp_1"}}, false},
      {"type differs", own("m1", "hello"), {{"type", "code"}, {"text", "hello"}}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vantrel::outgoingPayloadMatchesDeliveredMessage(c.message, c.payload, "me"), c.match) << c.what;
  // The host is ignored when media URLs are compared, so an absolute and a relative form of one
  // file agree. Two empty URLs do not match, otherwise any two messages lacking a URL would look
  // like the same media.
  EXPECT_TRUE(vantrel::mediaUrlsMatch("http://h/api/media/files/f1", "/api/media/files/f1"));
  EXPECT_FALSE(vantrel::mediaUrlsMatch("", ""));

  // The same precedence holds between two messages: "hi" against "hi" fails because temp_5 and
  // temp_6 differ, while "hi" against "other" passes on the shared key.
  Message bubble = own("temp_5", "hi", "temp_5");
  bubble.pending = true;
  EXPECT_FALSE(vantrel::isSameOutgoingMessage(bubble, own("m1", "hi", "temp_6")));
  EXPECT_TRUE(vantrel::isSameOutgoingMessage(bubble, own("m1", "other", "temp_5")));
}

TEST(ChatSendRules, PendingBubbleAgainstTheServersCopy) {
  platform::ScopedFakeClock clock;
  // One base time for both sides, so the offset given to echoOf is the whole difference between a
  // bubble and its echo.
  const auto at = std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow());
  auto pendingOf = [&](std::string type, std::optional<std::string> text, std::optional<std::string> key) {
    Message m = own("temp_9", text.value_or(""), std::move(key));
    // own() takes a plain string, so a missing text goes in as "" and is removed here. That keeps
    // "no text" and "empty text" apart as separate inputs.
    if (!text) m.text.reset();
    m.type = std::move(type);
    m.pending = true;
    m.createdAt = at;
    return m;
  };
  // The echo has a server id and no send key, so a row falls through to the content and time rules
  // unless it is wrapped in keyed(). The offset may be negative, which places the server's copy
  // before the bubble.
  auto echoOf = [&](std::string type, std::optional<std::string> text, std::chrono::milliseconds later) {
    Message m = own("m9", text.value_or(""));
    if (!text) m.text.reset();
    m.type = std::move(type);
    m.createdAt = at + later;
    return m;
  };
  auto withMedia = [](Message m, std::string url) {
    // The MediaInfo has to be created before its url can be set, since media is empty on a message
    // from own(). The sticker and emoji helpers do the same.
    m.media = vantrel::MediaInfo{};
    m.media->url = std::move(url);
    return m;
  };
  auto withSticker = [](Message m, std::string url) {
    m.sticker = vantrel::StickerRef{};
    m.sticker->url = std::move(url);
    return m;
  };
  auto withEmoji = [](Message m, std::string pack, std::string id) {
    m.emoji = vantrel::AnimatedEmojiRef{};
    m.emoji->packId = std::move(pack);
    m.emoji->id = std::move(id);
    return m;
  };
  auto encrypted = [](Message m) {
    m.encrypted = true;
    return m;
  };
  auto keyed = [](Message m, std::string key) {
    m.clientSendId = std::move(key);
    return m;
  };
  auto from = [](Message m, std::string sender) {
    m.senderId = std::move(sender);
    return m;
  };
  const auto text = pendingOf("text", "hello", "temp_9");
  // The rows sit on both sides of each time limit. Equal texts match at 15.9 s and fail at 16 s,
  // in either direction; a plain echo without text has up to 90 s, an image without a URL up to
  // 120 s, and a location matches at 14 s but not at 15 s. Images with different URLs match at 2 s
  // and fail at 15 s. Strong evidence needs no closeness: an equal key, media URL, sticker or
  // emoji still matches an hour later, and so does an encrypted text echo that has no text.
  struct Case {
    const char* what;
    Message pending;
    Message confirmed;
    bool same;
  } cases[] = {
      {"same key, other text and time", text, keyed(echoOf("text", "other", 1h), " temp_9 "), true},
      {"other key, same text", text, keyed(echoOf("text", "hello", 0s), "temp_8"), false},
      {"blank key: the temp id is the key", pendingOf("text", "hello", " "), keyed(echoOf("text", "x", 1h), "temp_9"), true},
      {"other sender", text, from(keyed(echoOf("text", "hello", 0s), "temp_9"), "peer"), false},
      {"type differs", text, echoOf("code", "hello", 0s), false},
      {"equal texts 15 s apart", text, echoOf("text", " hello ", 15s), true},
      {"equal texts 15.9 s apart", text, echoOf("text", "hello", 15900ms), true},
      {"equal texts 16 s apart", text, echoOf("text", "hello", 16s), false},
      {"equal texts 16 s earlier", text, echoOf("text", "hello", -16s), false},
      {"other text", text, echoOf("text", "bye", 0s), false},
      {"encrypted echo without text, an hour later", text, encrypted(echoOf("text", std::nullopt, 1h)), true},
      {"plain echo without text, 90 s", text, echoOf("text", "", 90s), true},
      {"plain echo without text, 91 s", text, echoOf("text", "", 91s), false},
      {"empty pending, empty echo", pendingOf("code", std::nullopt, "temp_9"), echoOf("code", " ", 1h), true},
      {"empty pending, echo with text", pendingOf("text", "", "temp_9"), echoOf("text", "a", 0s), false},
      {"absolute and relative media URL", withMedia(pendingOf("image", "", "temp_9"), "/api/media/files/f1"),
       withMedia(echoOf("image", "", 1h), "http://h:1/api/media/files/f1"), true},
      {"encrypted image without URL, 120 s earlier", withMedia(pendingOf("image", "", "temp_9"), "pending:temp_9"),
       encrypted(echoOf("image", "", -120s)), true},
      {"image without URL, 121 s later", withMedia(pendingOf("image", "", "temp_9"), "pending:temp_9"),
       echoOf("image", "", 121s), false},
      {"images with other URLs, 2 s", withMedia(pendingOf("image", "", "temp_9"), "/api/media/files/a"),
       withMedia(echoOf("image", "", 2s), "/api/media/files/b"), true},
      {"images with other URLs, 15 s", withMedia(pendingOf("image", "", "temp_9"), "/api/media/files/a"),
       withMedia(echoOf("image", "", 15s), "/api/media/files/b"), false},
      {"same sticker an hour later", withSticker(pendingOf("sticker", "", "temp_9"), "/s/1.webp"),
       withSticker(echoOf("sticker", "", 1h), "/s/1.webp"), true},
      {"other sticker at once", withSticker(pendingOf("sticker", "", "temp_9"), "/s/1.webp"),
       withSticker(echoOf("sticker", "", 0s), "/s/2.webp"), false},
      {"same emoji an hour later", withEmoji(pendingOf("emoji", "", "temp_9"), "p", "e1"),
       withEmoji(echoOf("emoji", "", 1h), "p", "e1"), true},
      {"emoji of another pack at once", withEmoji(pendingOf("emoji", "", "temp_9"), "p", "e1"),
       withEmoji(echoOf("emoji", "", 0s), "q", "e1"), false},
      {"location 14 s apart", pendingOf("location", "", "temp_9"), echoOf("location", "", 14s), true},
      {"location 15 s apart", pendingOf("location", "", "temp_9"), echoOf("location", "", 15s), false},
  };
  // The order of arguments matters: the pending bubble goes first and the confirmed copy second.
  for (const auto& c : cases) EXPECT_EQ(vantrel::isSameOutgoingMessage(c.pending, c.confirmed), c.same) << c.what;

  // The key is trimmed, a blank key falls back to the temp id, and a server id without a key
  // yields none. The last result is what lets an unkeyed echo be judged by its content.
  EXPECT_EQ(vantrel::outgoingClientSendKey(own("temp_1", "a", " k1 ")), "k1");
  EXPECT_EQ(vantrel::outgoingClientSendKey(own("temp_1", "a", "  ")), "temp_1");
  EXPECT_EQ(vantrel::outgoingClientSendKey(own("m1", "a")), std::nullopt);
}

TEST(ChatSendRules, DeleteScope) {
  Message pending = own("temp_1", "a", "temp_1");
  pending.pending = true;
  Message undelivered = own("m1", "b");
  Message delivered = own("m2", "c");
  // One entry in deliveredTo is all that separates this message from the undelivered one above.
  delivered.deliveredTo = {{"peer", delivered.createdAt}};
  Message theirs = own("m3", "d");
  // This message has no deliveredTo entry either, so the sender alone is what keeps it out of the
  // "for me only" group.
  theirs.senderId = "peer";
  EXPECT_TRUE(vantrel::deletesMessageForMeOnly(pending, "me"));
  EXPECT_TRUE(vantrel::deletesMessageForMeOnly(undelivered, "me"));
  EXPECT_FALSE(vantrel::deletesMessageForMeOnly(delivered, "me"));
  EXPECT_FALSE(vantrel::deletesMessageForMeOnly(theirs, "me"));
  using S = vantrel::SelectionDeleteScope;
  EXPECT_EQ(vantrel::selectionDeleteScope({pending, undelivered}, "me"), S::forMeOnly);
  // One message of each sort gives mixed; the scope is uniform only when the whole selection
  // agrees.
  EXPECT_EQ(vantrel::selectionDeleteScope({pending, delivered}, "me"), S::mixed);
  EXPECT_EQ(vantrel::selectionDeleteScope({theirs}, "me"), S::forEveryone);
}

TEST(ChatSendRules, OutboxKindsAndStagingFolder) {
  // The extension is compared without regard to case. A given MIME type, once trimmed, is used as
  // it is; with none given, the name and the kind decide.
  EXPECT_EQ(vantrel::pendingMediaMime("x.APK", "", "file"), "application/vnd.android.package-archive");
  EXPECT_EQ(vantrel::pendingMediaMime("x.bin", "", "file"), "application/octet-stream");
  EXPECT_EQ(vantrel::pendingMediaMime("x", " image/png ", "image"), "image/png");
  EXPECT_EQ(vantrel::pendingMediaMime("x", "", "video"), "video/mp4");
  EXPECT_EQ(vantrel::pendingMediaMime("x", "", "audio"), "image/jpeg");
  EXPECT_TRUE(vantrel::isPendingMediaUrl(vantrel::pendingThumbUrlForTempId("temp_1")));
  EXPECT_TRUE(vantrel::isOutboxUploadThenSend({{"_outboxKind", "uploadThenSend"}}));
  nlohmann::ordered_json p = {{"_outboxKind", "uploadThenSend"}, {"localPath", "/x"}, {"text", "t"}, {"durationMs", 5}};
  // Removes the keys that serve only the local queue, here _outboxKind, localPath and durationMs,
  // so that only the text is left to send.
  vantrel::stripOutboxLocalKeys(p);
  EXPECT_EQ(p, (nlohmann::ordered_json{{"text", "t"}}));

  testsupport::ScopedHome home;
  const std::filesystem::path staging = vantrel::outboxStagingDirectory();
  // Being inside means strictly below the staging folder after the path is resolved. The folder
  // itself does not count, and "staging/../vantrel.db" is refused although its string begins with
  // the staging path.
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {(staging / "temp_1.jpg").string(), true},
      {staging.string(), false},
      {(staging / ".." / "vantrel.db").string(), false},
      {(home.home() / "Pictures" / "outbox_media" / "mine.jpg").string(), false},  // the name alone is not enough
      {"/etc/outbox_media_passwd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::isInsideOutboxStaging(c.path), c.inside) << c.path;
}

TEST(ChatSendRules, VisibilityClaims) {
  using vantrel::ChatVisibility;
  // The claims are static state shared by the whole process, so the test resets them at both ends
  // to keep them from leaking between tests.
  ChatVisibility::resetForTesting();
  const int first = ChatVisibility::claim("c1");
  // The later claim takes over from the first. Releasing with the older token then changes
  // nothing, so a view that closes late cannot clear the conversation opened after it.
  const int second = ChatVisibility::claim("c2");
  ChatVisibility::release(first, "c1");  // stale token
  EXPECT_EQ(ChatVisibility::openConversationId(), "c2");
  EXPECT_TRUE(ChatVisibility::isConversationForeground("c2", true));
  EXPECT_FALSE(ChatVisibility::isConversationForeground("c2", false));
  // Inactive still counts as looking at the chat, so its tray message stays suppressed; paused
  // does not, although the claim on c2 is still held.
  ChatVisibility::setLifecycle(vantrel::AppLifecycle::inactive);
  EXPECT_TRUE(ChatVisibility::shouldSuppressMessageTray("c2"));
  ChatVisibility::setLifecycle(vantrel::AppLifecycle::paused);
  EXPECT_FALSE(ChatVisibility::isConversationForeground("c2", true));
  EXPECT_FALSE(ChatVisibility::shouldSuppressMessageTray("c2"));
  ChatVisibility::release(second, "c2");
  EXPECT_FALSE(ChatVisibility::openConversationId().has_value());
  ChatVisibility::resetForTesting();
}

}  // namespace
