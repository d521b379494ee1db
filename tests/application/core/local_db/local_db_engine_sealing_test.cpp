// The local database engine's sealing: columns sealed under the vault key, large batches sealed
// on helper threads, rows of an earlier build, and what a changed or provisional key purges.
#include "application/core/local_db/local_db_engine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "tests/application/core/local_db/local_db_engine_fixture.h"

namespace vantrel {
namespace {

using nlohmann::json;
using testing_local_db::LocalDbEngineTest;
using testing_local_db::messageRow;

TEST_F(LocalDbEngineTest, SealedColumnsAreWrittenSealedAndReadBack) {
  auto sealer = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  auto& db = open(sealer);
  db.saveSnapshot("conversations", {json{{"id", "c1"}}});
  db.upsertMessages({messageRow("m1", "c1", 1, "secret words")});
  db.enqueueOutbox("c1", "tmp1", json{{"text", "unsent words"}}, std::nullopt, 100);
  db.saveDraft("c1", "draft words", std::nullopt, std::nullopt, 100);
  db.upsertPersonalVaultItem(json{{"id", "v1"}, {"createdAt", "2024-05-01T00:00:00Z"}, {"note", "pin 1234"}});
  db.saveVetraneCache("pets", json{{"a", 1}}, 100);

  for (const char* sql : {"SELECT json FROM snapshots", "SELECT json FROM messages", "SELECT payloadJson FROM outbox",
                          "SELECT text FROM drafts", "SELECT json FROM personal_vault_items"}) {
    auto values = column(sql);
    ASSERT_EQ(values.size(), 1u) << sql;
    EXPECT_EQ(values[0].rfind("vnxenc1:", 0), 0u) << sql;
  }
  EXPECT_EQ(column("SELECT json FROM vetrane_cache"), std::vector<std::string>{"{\"a\":1}"}) << "never sealed";

  EXPECT_EQ(db.loadSnapshot("conversations")->at(0)["id"], "c1");
  EXPECT_EQ(db.loadMessages("c1", 10, std::nullopt).at(0)["text"], "secret words");
  EXPECT_EQ(db.loadOutbox(std::nullopt).at(0).payload["text"], "unsent words");
  EXPECT_EQ(db.loadDraft("c1")->text, "draft words");
  EXPECT_EQ(db.loadPersonalVaultItems().at(0)["note"], "pin 1234");

  // An already sealed text is stored as it is, never sealed twice.
  std::string presealed = sealer->sealNow("x");
  db.saveDraft("c2", presealed, std::nullopt, std::nullopt, 1);
  EXPECT_EQ(column("SELECT text FROM drafts WHERE conversationId = 'c2'"), std::vector<std::string>{presealed});
}

// A batch large enough for the helper threads, in whole and partial chunks: every row sealed under
// its own nonce, every row read back.
TEST_F(LocalDbEngineTest, ALargeSealedBatchSealsEveryRowOnceAndReadsBack) {
  auto& db = open(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  std::vector<json> rows;
  const int n = 2600;
  for (int i = 0; i < n; ++i) rows.push_back(messageRow("m" + std::to_string(i), "c1", 1000 + i, "words " + std::to_string(i)));
  db.upsertMessages(rows);
  const auto stored = column("SELECT json FROM messages");
  ASSERT_EQ(stored.size(), static_cast<size_t>(n));
  std::set<std::string> nonces;
  for (const auto& v : stored) {
    ASSERT_EQ(v.rfind("vnxenc1:", 0), 0u);
    nonces.insert(v.substr(8, 16));
  }
  EXPECT_EQ(nonces.size(), static_cast<size_t>(n)) << "a nonce was used twice";
  const auto back = db.loadMessages("c1", n, std::nullopt);
  ASSERT_EQ(back.size(), static_cast<size_t>(n));
  std::set<std::string> texts;
  for (const auto& row : back) texts.insert(row["text"].get<std::string>());
  EXPECT_EQ(texts.size(), static_cast<size_t>(n));
  EXPECT_TRUE(texts.count("words 0") && texts.count("words " + std::to_string(n - 1)));
}

// A batch large enough for the helpers, in shuffled order, with ids that tie over their first
// 16 bytes, end on the 8-byte boundaries, are prefixes of one another or hold bytes above 0x7f:
// written (rowid order) in the byte order of the ids, each id once, each with its own text, the
// later of two rows with one id kept; sealed and in clear alike.
TEST_F(LocalDbEngineTest, ABatchInChunksIsWrittenOnceInIdOrderWithEveryRowsOwnText) {
  std::vector<std::string> ids;
  for (int i = 0; i < 900; ++i) ids.push_back("0123456789abcdef-" + std::to_string(i));  // tie over 16 bytes
  for (int i = 0; i < 600; ++i) ids.push_back("m" + std::to_string(i));
  for (int i = 0; i < 300; ++i) ids.push_back("\u00e9" + std::to_string(i));  // sorts after every ASCII id
  for (int i = 0; i < 300; ++i) ids.push_back(std::string("z\x7f") + std::to_string(i));
  for (const char* id : {"a", "abcdefgh", "abcdefgh1", "abcdefghijklmnop", "abcdefghijklmnop1", "abcdefghijklmno",
                         "m1\x01", "m1 ", "\x7f", "\u00e9"})
    ids.push_back(id);
  const std::vector<size_t> twice = {3, 450, 901, 1205, 1801, 2003, ids.size() - 1};  // written again later
  struct Case {
    const char* name;
    std::shared_ptr<const ChatLocalCrypto> sealer;
  };
  for (const Case& c : {Case{"sealed", ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey())}, Case{"clear", nullptr}}) {
    SCOPED_TRACE(c.name);
    auto& db = open(c.sealer);
    db.clear();
    std::vector<json> rows;
    for (size_t i = 0; i < ids.size(); ++i) rows.push_back(messageRow(ids[i], "c1", static_cast<int64_t>(i % 1440), "text of " + ids[i]));
    std::mt19937 shuffle(7);
    std::shuffle(rows.begin(), rows.end(), shuffle);
    // The earlier copies sit at the front, so every later one must win over a whole batch.
    for (size_t i : twice) rows.insert(rows.begin(), messageRow(ids[i], "c1", 1, "the earlier " + ids[i]));
    db.upsertMessages(rows);

    std::vector<std::string> expected = ids;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(column("SELECT id FROM messages ORDER BY rowid"), expected);
    for (const auto& id : ids) {
      auto row = db.loadMessageById(id);
      ASSERT_TRUE(row) << id;
      EXPECT_EQ((*row)["text"], "text of " + id);
    }
    for (const auto& v : column("SELECT json FROM messages"))
      EXPECT_EQ(v.rfind("vnxenc1:", 0) == 0, c.sealer != nullptr);
  }
}

// A file written by an earlier build: its sealed rows open beside those of a batch written now,
// and a later row with the same id replaces it.
TEST_F(LocalDbEngineTest, RowsSealedByAnEarlierBuildOpenBesideANewBatch) {
  ChatLocalCrypto::Key key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  auto& db = open(ChatLocalCrypto::withKey(key));
  // Sealed under that key with the nonce 64 65 .. 6f, outside this code.
  const std::string earlier =
      "vnxenc1:ZGVmZ2hpamtsbW5v:Mzm9CRefM+xNAyuBtQsjmWD4JGm6Tt9QxKPJKY/GwQngy3rifiKpMNDDSxLNc57+K2Go1xp6cQbKwZyMza2H42yu4"
      "Sy5J180qUPPMHTkVYMWMXsWnef49/3dFLAeazpztFPhGwoh3RqTmKflw2OYjUNZ7HakC5lWxxD/1fp3oeUevezRGVdgEes9M339oiE2j0OelZhuQ"
      "M+s9d9LYJwD";
  auto ins = db.database().prepareUncached(
      "INSERT INTO messages (id, conversationId, createdAtMs, json) VALUES ('old1', 'c1', 1709287200000, ?)");
  ins.bind(1, earlier).run();
  std::vector<json> rows;
  for (int i = 0; i < 2100; ++i) rows.push_back(messageRow("m" + std::to_string(i), "c1", 2000 + i, "new \u00e9 " + std::to_string(i)));
  // Of two rows with one id in a batch, the later is the one kept (the rows are written in id order).
  rows.insert(rows.begin() + 3, messageRow("m9", "c1", 2009, "the earlier m9"));
  rows.push_back(messageRow("m8", "c1", 2008, "the later m8"));
  db.upsertMessages(rows);
  EXPECT_EQ(db.loadMessageById("m9").value_or(json())["text"], "new \u00e9 9");
  EXPECT_EQ(db.loadMessageById("m8").value_or(json())["text"], "the later m8");
  const auto back = db.loadMessages("c1", 3000, std::nullopt);
  ASSERT_EQ(back.size(), 2101u);
  EXPECT_EQ(back.back()["text"], "sealed by an earlier build \u00e9") << "the oldest row";
  EXPECT_EQ(db.loadMessageById("m7").value_or(json())["text"], "new \u00e9 7");

  db.upsertMessages({messageRow("old1", "c1", 5, "written again")});
  EXPECT_EQ(db.loadMessageById("old1").value_or(json())["text"], "written again");
  EXPECT_EQ(count("messages"), 2101);
}

TEST_F(LocalDbEngineTest, WithoutSealerEverythingIsClearAndPurgeDoesNothing) {
  auto& db = open();
  db.upsertMessages({messageRow("m1", "c1", 1)});
  db.saveDraft("c1", "hello", std::nullopt, std::nullopt, 1);
  EXPECT_EQ(column("SELECT text FROM drafts"), std::vector<std::string>{"hello"});
  EXPECT_EQ(json::parse(column("SELECT json FROM messages").at(0))["id"], "m1");
  EXPECT_EQ(db.purgeUnreadableSealedRows(), 0);
}

TEST_F(LocalDbEngineTest, PurgeAfterKeyChangeDeletesOnlyRowsTheNewKeyCannotOpen) {
  auto oldKey = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  auto newKey = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  writeMixedRows(open(oldKey));
  // Rows written in clear (before a sealer existed) and rows under the new key stay.
  engine_->setSealer(nullptr);
  engine_->upsertMessages({messageRow("plain", "c1", 3)});
  engine_->saveDraft("c9", "plain draft", std::nullopt, std::nullopt, 1);
  // A list kept as rows: one row under the old key, one under the new one.
  engine_->setSealer(oldKey);
  engine_->writeSnapshotRows("conversations", {{"c1"}, {{"c1", json{{"id", "c1"}}}}, true});
  engine_->setSealer(newKey);
  engine_->writeSnapshotRows("conversations", {{"c1", "c2"}, {{"c2", json{{"id", "c2"}}}}, true});
  engine_->enqueueOutbox("c1", "tmp2", json{{"text", "y"}}, std::nullopt, 2);

  // 2 messages, 1 snapshot, 1 list row, 1 draft, 1 outbox
  EXPECT_EQ(engine_->purgeUnreadableSealedRows(), 6);
  EXPECT_TRUE(log_.contains("LocalDb: purged 6 sealed row(s) unreadable with current vault key"));
  EXPECT_EQ(column("SELECT id FROM messages"), std::vector<std::string>{"plain"});
  EXPECT_EQ(count("snapshots"), 0);
  EXPECT_EQ(column("SELECT id FROM snapshot_rows"), std::vector<std::string>{"c2"});
  EXPECT_EQ(column("SELECT conversationId FROM drafts"), std::vector<std::string>{"c9"});
  EXPECT_EQ(column("SELECT id FROM outbox"), std::vector<std::string>{"tmp2"});
  EXPECT_EQ(count("personal_vault_items"), 1) << "the vault is not purged";
  EXPECT_EQ(engine_->purgeUnreadableSealedRows(), 0);
}

// The pass opens every stored row seconds after start-up: it reads them through a few pages of
// cache, not the file's worth, and leaves the connection's cache size as it found it.
TEST_F(LocalDbEngineTest, PurgeReadsEveryRowThroughASmallCacheAndLeavesItsSizeAsItWas) {
  auto& db = open(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  std::vector<json> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back(messageRow("m" + std::to_string(i), "c1", 1000 + i, std::string(600, 'a' + i % 26)));
  db.upsertMessages(rows);
  sqlite3* handle = db.database().handle();
  auto cacheSize = [&] { return column("PRAGMA cache_size").at(0); };
  const std::string before = cacheSize();
  sqlite3_db_release_memory(handle);

  EXPECT_EQ(db.purgeUnreadableSealedRows(), 0);
  int used = 0, highwater = 0;
  ASSERT_EQ(sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_USED, &used, &highwater, 0), SQLITE_OK);
  EXPECT_LT(used, 256 * 1024) << "the pass left the file's pages in the cache";
  EXPECT_EQ(cacheSize(), before);
  EXPECT_EQ(count("messages"), 3000);
}

TEST_F(LocalDbEngineTest, ProvisionalKeyPurgesNothingAndKeepsItsUnsentWorkInClear) {
  // The keyring is locked: the run gets a key of its own, while the real one is still in the
  // keyring. Nothing sealed under the real key may go, and what is queued now must open later.
  auto realKey = ChatLocalCrypto::randomKey();
  writeMixedRows(open(ChatLocalCrypto::withKey(realKey)));
  engine_->setSealer(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey(), /*provisional=*/true));

  EXPECT_EQ(engine_->purgeUnreadableSealedRows(), 0);
  EXPECT_EQ(engine_->loadDraft("c1"), std::nullopt);
  EXPECT_EQ(engine_->loadSnapshot("users"), std::nullopt);
  EXPECT_EQ(count("messages"), 2);
  EXPECT_EQ(count("snapshots"), 1) << "reading the snapshot does not delete it";
  EXPECT_EQ(count("outbox"), 1);
  EXPECT_EQ(count("drafts"), 1) << "reading the draft does not delete it either";
  engine_->enqueueOutbox("c2", "tmp9", json{{"text", "while locked"}}, std::nullopt, 9);
  engine_->saveDraft("c2", "locked draft", std::nullopt, std::nullopt, 9);
  EXPECT_EQ(column("SELECT text FROM drafts WHERE conversationId = 'c2'"), std::vector<std::string>{"locked draft"});

  // Next run, keyring open again: everything unsent is readable, and the purge seals what was
  // written in clear.
  engine_->setSealer(ChatLocalCrypto::withKey(realKey));
  EXPECT_EQ(engine_->loadOutbox(std::nullopt).size(), 2u);
  EXPECT_EQ(engine_->loadDraft("c1")->text, "draft");
  EXPECT_EQ(engine_->purgeUnreadableSealedRows(), 0);
  for (const auto& v : column("SELECT payloadJson FROM outbox")) EXPECT_EQ(v.rfind("vnxenc1:", 0), 0u) << v;
  for (const auto& v : column("SELECT text FROM drafts")) EXPECT_EQ(v.rfind("vnxenc1:", 0), 0u) << v;
  const auto outbox = engine_->loadOutbox(std::nullopt);
  ASSERT_EQ(outbox.size(), 2u);
  EXPECT_EQ(outbox[0].payload["text"], "x");
  EXPECT_EQ(outbox[1].payload["text"], "while locked");
  EXPECT_EQ(engine_->loadDraft("c2")->text, "locked draft");
}

TEST_F(LocalDbEngineTest, SnapshotsUnderAnOldKeyAreDroppedOnRead) {
  auto& db = open(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  EXPECT_EQ(db.loadSnapshot("never"), std::nullopt);
  db.saveSnapshot("conversations", {json{{"id", "c1"}}, json{{"id", "c2"}}});
  EXPECT_EQ(db.loadSnapshot("conversations")->size(), 2u);
  db.setSealer(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  EXPECT_EQ(db.loadSnapshot("conversations"), std::nullopt);
  EXPECT_TRUE(log_.contains("LocalDb loadSnapshot: dropped unreadable snapshot conversations"));
  EXPECT_EQ(count("snapshots"), 0);
}

}  // namespace
}  // namespace vantrel
