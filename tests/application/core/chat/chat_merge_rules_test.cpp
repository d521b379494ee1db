// The rules that order, show and merge copies of one message.
#include <gtest/gtest.h>

#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/chat_history_sync.h"

using namespace std::chrono_literals;
using nlohmann::json;
using vantrel::Message;
using vantrel::Timestamp;

namespace {

// Every time in these tests is this fixed instant plus or minus an offset, so results at exact
// boundaries do not depend on the clock of the machine.
const Timestamp kMergeT0 = Timestamp(std::chrono::seconds(1767225600));

// An empty `text` leaves the field unset rather than set to "", while "  " is stored as it is. The
// tests rely on both: unset text stands for content not yet readable, blank text for a body that
// must count as missing.
Message mergeMsg(std::string id, Timestamp at, std::string sender = "u1", std::string text = "hi") {
  Message m;
  m.id = std::move(id);
  m.conversationId = "c1";
  m.senderId = std::move(sender);
  m.type = "text";
  if (!text.empty()) m.text = std::move(text);
  m.createdAt = at;
  return m;
}

// Keeps the list's order, so comparing the result checks the sequence as well as which messages
// are present.
std::vector<std::string> ids(const std::vector<Message>& list) {
  std::vector<std::string> out;
  for (const auto& m : list) out.push_back(m.id);
  return out;
}

TEST(ChatMergeRules, OrderNewestFirstWithTempAndKeyTieBreaks) {
  struct Case {
    Message a, b;
    bool aFirst;
  } cases[] = {
      {mergeMsg("m1", kMergeT0 + 1s), mergeMsg("m2", kMergeT0), true},
      {mergeMsg("temp_2000", kMergeT0), mergeMsg("temp_1000", kMergeT0), true},   // numeric, not string order
      {mergeMsg("temp_999", kMergeT0), mergeMsg("temp_1000", kMergeT0), false},
      {mergeMsg("m_b", kMergeT0), mergeMsg("m_a", kMergeT0), true},               // equal times: key descending
      {mergeMsg("temp_x", kMergeT0), mergeMsg("temp_1", kMergeT0), true},          // non-integer rest: string order
  };
  // The comparison is three-way: a negative result puts `a` nearer the top of the chat. A case
  // with `aFirst` false only asks for a result that is not negative.
  for (const auto& c : cases) {
    EXPECT_EQ(vantrel::compareMessagesNewestFirst(c.a, c.b) < 0, c.aFirst) << c.a.id << " vs " << c.b.id;
  }
  // At equal times the send key takes the place of the id. By id, "m_a" sorts below "temp_4" and
  // would come second in descending order; through its key "temp_5" it compares as 5 against 4 and
  // comes first.
  Message withKey = mergeMsg("m_a", kMergeT0);
  withKey.clientSendId = "temp_5";
  EXPECT_LT(vantrel::compareMessagesNewestFirst(withKey, mergeMsg("temp_4", kMergeT0)), 0);
}

TEST(ChatMergeRules, PayloadFallbackByType) {
  // Starts without text, so the type and the fields a case adds decide the outcome.
  auto of = [](std::string type) {
    Message m = mergeMsg("m", kMergeT0, "u1", "");
    m.type = std::move(type);
    return m;
  };
  // Encrypted media is known by the suffix of its url, here in upper case. Without a key the image
  // case still needs the fallback; with key and nonce, as in `keyed`, the video case does not.
  vantrel::MediaInfo sealed;
  sealed.url = "/api/media/files/f1.ENC";
  vantrel::MediaInfo keyed = sealed;
  keyed.fileKey = "k";
  keyed.fileNonce = "n";
  vantrel::MediaInfo bare;
  bare.url = "/api/media/files/f2";
  vantrel::MediaInfo named = bare;
  named.name = "a.pdf";
  // Having a field is not enough: blank text and an album reference with nothing in it still need
  // the fallback. A system message has no text here and yet needs none.
  struct Case {
    Message m;
    bool needs;
  } cases[] = {
      {of("text"), true},
      {[&] { auto m = of("code"); m.text = "  "; return m; }(), true},
      {mergeMsg("m", kMergeT0), false},
      {of("image"), true},
      {[&] { auto m = of("image"); m.media = sealed; return m; }(), true},
      {[&] { auto m = of("video"); m.media = keyed; return m; }(), false},
      {[&] { auto m = of("audio"); m.media = bare; return m; }(), false},
      {[&] { auto m = of("file"); m.media = bare; return m; }(), true},  // nothing says what file it is
      {[&] { auto m = of("file"); m.media = named; return m; }(), false},
      {of("location"), true},
      {of("sticker"), true},
      {[&] { auto m = of("galleryAlbum"); m.galleryAlbum = vantrel::GalleryAlbumRef{}; return m; }(), true},
      {of("system"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::needsE2ePayloadFallback(c.m), c.needs) << c.m.type;
}

// The clear time itself is hidden: "at" equals it and goes, "after" is 1 ms later and stays. The
// two albums differ in id and encryption only; the sealed one is kept because its emptiness may
// just mean it has not been opened yet.
TEST(ChatMergeRules, VisibilityHidesClearedAndEmptyAlbums) {
  Message at = mergeMsg("at", kMergeT0);
  Message after = mergeMsg("after", kMergeT0 + 1ms);
  Message album = mergeMsg("album", kMergeT0 + 1s, "u1", "");
  album.type = "galleryAlbum";
  album.galleryAlbum = vantrel::GalleryAlbumRef{};
  Message sealedAlbum = album;
  sealedAlbum.id = "sealed";
  sealedAlbum.encrypted = true;
  sealedAlbum.ciphertext = "x";
  auto shown = vantrel::filterVisibleMessages({sealedAlbum, album, after, at}, kMergeT0);
  EXPECT_EQ(ids(shown), (std::vector<std::string>{"sealed", "after"}));
}

TEST(ChatMergeRules, ReloadKeepsDecryptedContentTakesNewerReactionsAndLongerReceipts) {
  Message prior = mergeMsg("m1", kMergeT0, "u2", "decrypted");
  prior.encrypted = true;
  prior.ciphertext = "c";
  prior.readBy = {{"u1", kMergeT0}};
  // The reloaded copy has no text, as the server holds only the ciphertext, and its time is 5 s
  // later. Text and time must therefore both come from `prior`, or a reload would blank the bubble
  // and move it.
  Message reloaded = mergeMsg("m1", kMergeT0 + 5s, "u2", "");
  reloaded.encrypted = true;
  reloaded.ciphertext = "c";
  reloaded.reactions = {{"u1", "👍"}};
  reloaded.readBy = {{"u1", kMergeT0}, {"u3", kMergeT0}};
  // Receipts are merged list by list: `readBy` takes the reloaded two over the prior one, while
  // the empty `deliveredTo` here must not erase the one already known.
  reloaded.deliveredTo = {};
  prior.deliveredTo = {{"u1", kMergeT0}};
  Message out = vantrel::mergeReloadedWithPrior(reloaded, &prior);
  EXPECT_EQ(out.text, "decrypted");
  EXPECT_EQ(out.createdAt, kMergeT0);
  ASSERT_EQ(out.reactions.size(), 1u);
  EXPECT_EQ(out.readBy.size(), 2u);
  EXPECT_EQ(out.deliveredTo.size(), 1u);
  EXPECT_TRUE(out.encrypted);
}

// The missing text of a tombstone must not be filled from the prior copy, as it is for a message
// that is merely undecrypted. The list merge has to keep the same rule as the single merge.
TEST(ChatMergeRules, ServerTombstoneWinsOverThePriorLocalCopy) {
  Message prior = mergeMsg("m1", kMergeT0, "u2", "still here");
  Message tomb = vantrel::tombstoneOf(prior);
  Message out = vantrel::mergeReloadedWithPrior(tomb, &prior);
  EXPECT_TRUE(out.deleted);
  EXPECT_FALSE(out.text.has_value());
  auto merged = vantrel::mergeMessageLists({tomb}, {prior}, std::nullopt);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_TRUE(merged[0].deleted);
}

// Both lists hold "m1", and the local copy wins because its send has failed: taking the server's
// text would lose what the user can still retry. "m0" is missing from the server's list, which
// does not count as a deletion.
TEST(ChatMergeRules, ListMergeKeepsLocalPendingAndAbsentMessages) {
  Message failed = mergeMsg("m1", kMergeT0, "me", "mine");
  failed.pending = failed.failed = true;
  Message server = mergeMsg("m1", kMergeT0 + 1s, "me", "server copy");
  Message settled = mergeMsg("m0", kMergeT0 - 1s);
  auto out = vantrel::mergeMessageLists({server}, {failed, settled}, std::nullopt);
  EXPECT_EQ(ids(out), (std::vector<std::string>{"m1", "m0"}));
  EXPECT_TRUE(out[0].failed);
  EXPECT_EQ(out[0].text, "mine");
}

TEST(ChatMergeRules, PendingBubbleMatchedByClientSendIdOrOldestOfType) {
  Message a = mergeMsg("temp_100", kMergeT0, "me", "one");
  a.pending = true;
  a.clientSendId = "temp_100";
  Message b = mergeMsg("temp_200", kMergeT0 + 1s, "me", "two");
  b.pending = true;
  b.clientSendId = "temp_200";
  // Newest first, so the oldest pending bubble has the highest index: "temp_200" is at 0 and
  // "temp_100" at 1.
  std::vector<Message> list = {b, a};
  Message confirmed = mergeMsg("m9", kMergeT0 + 2s, "me", "two");
  confirmed.clientSendId = "temp_200";
  EXPECT_EQ(vantrel::findPendingTempIndexForConfirmed(list, "me", confirmed), 0);
  // A key that matches no bubble ends the search. Falling back to the oldest one here would settle
  // a different send.
  confirmed.clientSendId = "temp_999";
  EXPECT_EQ(vantrel::findPendingTempIndexForConfirmed(list, "me", confirmed), -1);
  // Without a key the oldest pending bubble is the candidate, and its text must agree. The search
  // does not go on to the newer bubble, even though that one reads "two".
  Message noKey = mergeMsg("m9", kMergeT0 + 2s, "me", "one");
  EXPECT_EQ(vantrel::findPendingTempIndexForConfirmed(list, "me", noKey), 1);
  noKey.text = "two";  // the oldest bubble is "one": not the same send
  EXPECT_EQ(vantrel::findPendingTempIndexForConfirmed(list, "me", noKey), -1);
}

TEST(ChatMergeRules, UpsertFieldMerge) {
  Message current = mergeMsg("m1", kMergeT0, "me", "edited locally");
  current.clientSendId = "temp_1";
  current.editedAt = kMergeT0 + 1s;
  current.readBy = {{"u2", kMergeT0}};
  current.translations = {{"hu", "szia"}};
  // The echo carries no edit time, receipts or translations. What it lacks must not wipe what the
  // current copy has, while its encrypted flag is still taken over.
  Message echo = mergeMsg("m1", kMergeT0 + 9s, "me", "stale");
  echo.clientSendId = "temp_1";
  echo.encrypted = true;
  Message out = vantrel::mergeUpsertedMessage(current, echo);
  EXPECT_EQ(out.text, "edited locally");  // an encrypted echo does not undo a local edit
  EXPECT_EQ(out.createdAt, kMergeT0);          // same send key: the time on screen stays
  EXPECT_EQ(out.readBy.size(), 1u);
  EXPECT_EQ(out.translations.at("hu"), "szia");
  EXPECT_TRUE(out.encrypted);

  // In the clear too, a copy older than the edit keeps the edited text; a newer edit wins.
  Message late = mergeMsg("m1", kMergeT0 + 9s, "me", "stale");
  EXPECT_EQ(vantrel::mergeUpsertedMessage(current, late).text, "edited locally");
  // The local edit was at +1 s, so an edit at +2 s is newer and its text replaces the local one.
  late.editedAt = kMergeT0 + 2s;
  EXPECT_EQ(vantrel::mergeUpsertedMessage(current, late).text, "stale");

  // Neither copy has a send key, so nothing ties the time on screen to a local send and the
  // incoming +9 s is used.
  Message other = mergeMsg("m1", kMergeT0 + 9s, "me", "new");
  EXPECT_EQ(vantrel::mergeUpsertedMessage(mergeMsg("m1", kMergeT0), other).createdAt, kMergeT0 + 9s);
}

TEST(ChatMergeRules, LiveLocationNeverMovesBackOrRestarts) {
  vantrel::LocationInfo stored;
  stored.sessionId = "s1";
  stored.lat = 2;
  stored.updatedAt = kMergeT0 + 10s;
  stored.endedAt = kMergeT0 + 10s;
  // An update that arrives out of order: same session, but stamped +5 s against the stored +10 s,
  // so its position is ignored.
  vantrel::LocationInfo late = stored;
  late.lat = 1;
  late.updatedAt = kMergeT0 + 5s;
  late.endedAt.reset();
  auto out = vantrel::mergeLocation(stored, late);
  EXPECT_EQ(out->lat, 2);
  // Copied from `late`, so it has no end time. Its +20 s stamp moves the position to 3, but the
  // missing end must not reopen a session that ended at +10 s.
  vantrel::LocationInfo newer = late;
  newer.lat = 3;
  newer.updatedAt = kMergeT0 + 20s;
  out = vantrel::mergeLocation(stored, newer);
  EXPECT_EQ(out->lat, 3);
  EXPECT_EQ(out->endedAt, kMergeT0 + 10s);  // ended stays ended
}

TEST(ChatMergeRules, StorageRowAndClearPayload) {
  // The message holds opened text while the raw row has only the envelope; the stored row must
  // carry both. Once the message has no ciphertext, the row's flag is turned off, since there is
  // no envelope left to open.
  Message m = mergeMsg("m1", kMergeT0, "u2", "opened");
  m.encrypted = true;
  m.ciphertext = "c";
  json raw = {{"id", "m1"}, {"encrypted", true}, {"ciphertext", "c"}};
  EXPECT_EQ(vantrel::storageRowForMessage(m, raw)["text"], "opened");
  EXPECT_EQ(vantrel::storageRowForMessage(m, raw)["encrypted"], true);  // a decrypted row keeps its envelope
  m.ciphertext = std::nullopt;
  EXPECT_EQ(vantrel::storageRowForMessage(m, {{"id", "m1"}, {"encrypted", true}})["encrypted"], false);

  // Blank text with an effect is not content, so there is no payload at all. Real text is trimmed:
  // " x " becomes "x".
  Message effectOnly = mergeMsg("m2", kMergeT0, "u1", "  ");
  effectOnly.bubbleEffect = "shake";
  EXPECT_FALSE(vantrel::cleartextPayloadFromMessage(effectOnly).has_value());
  EXPECT_EQ((*vantrel::cleartextPayloadFromMessage(mergeMsg("m3", kMergeT0, "u1", " x ")))["text"], "x");
}

TEST(ChatHistorySync, RecentGapAndWindow) {
  // The last two cases place the window's edge between 23 and 25 hours back. Both have gaps of
  // hours, but only the one whose newer message is 23 hours old counts.
  const Timestamp now = kMergeT0 + 48h;
  struct Case {
    std::vector<Message> list;
    bool gap;
  } cases[] = {
      {{mergeMsg("a", now)}, false},
      {{mergeMsg("a", now), mergeMsg("b", now - 15min)}, false},            // exactly 15 minutes: no gap
      {{mergeMsg("a", now), mergeMsg("b", now - 15min - 1s)}, true},
      {{mergeMsg("a", now - 25h), mergeMsg("b", now - 30h)}, false},         // older than the window
      {{mergeMsg("a", now - 23h), mergeMsg("b", now - 30h)}, true},          // newer side in the window
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::newestFirstListHasRecentGap(c.list, now), c.gap);

  // Rows whose time is unreadable or missing are skipped. Offsets are applied before comparing:
  // 12:00 at +02:00 is 10:00 UTC, the oldest time here.
  std::vector<json> rows = {{{"createdAt", "2026-01-02T00:00:00Z"}}, {{"createdAt", "bad"}},
                            {{"createdAt", "2026-01-01T12:00:00+02:00"}}, json::object()};
  auto oldest = vantrel::oldestCreatedAtInRawPage(rows);
  ASSERT_TRUE(oldest.has_value());
  EXPECT_EQ(vantrel::formatIsoTime(*oldest), "2026-01-01T10:00:00.000Z");
  // Reaching exactly back to the start of the window is enough; a start one second earlier than
  // the oldest row is not covered.
  EXPECT_TRUE(vantrel::recentSyncWindowCovered(*oldest, oldest));
  EXPECT_FALSE(vantrel::recentSyncWindowCovered(*oldest - 1s, oldest));

  // The first row with a repeated id wins, so "a" keeps n = 1. Of the four rows two remain; the
  // checks do not say which of the empty and the numeric id is the other.
  auto unique = vantrel::dedupeRawMessagesById({{{"id", "a"}, {"n", 1}}, {{"id", ""}}, {{"id", "a"}, {"n", 2}}, {{"id", 7}}});
  ASSERT_EQ(unique.size(), 2u);
  EXPECT_EQ(unique[0]["n"], 1);
}

}  // namespace
