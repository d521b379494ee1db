#include "application/core/local_db/local_db_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "application/core/local_db/local_db_schema.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "support/test_env.h"
#include "tests/application/core/local_db/local_db_test_support.h"

namespace vantrel {
namespace {

using nlohmann::json;
using testing_local_db::LogCapture;
using testing_local_db::messageRow;

class LocalDbEngineTest : public ::testing::Test {
 protected:
  std::string path() const { return (dir_.path() / "vantrel.db").string(); }

  LocalDbEngine& open(std::shared_ptr<const ChatLocalCrypto> sealer = nullptr) {
    engine_.reset();
    auto r = openLocalDbFile(path());
    engine_ = std::make_unique<LocalDbEngine>(std::move(r.db));
    engine_->setSealer(std::move(sealer));
    return *engine_;
  }

  // Raw values of one column, straight from the file.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    auto st = engine_->database().prepareUncached(sql);
    while (st.step()) out.push_back(st.text(0));
    return out;
  }
  // From now on, the ids of the stored list rows written (added, changed or deleted).
  void watchRowWrites() {
    engine_->database().exec(
        "CREATE TABLE touched (id TEXT);"
        "CREATE TRIGGER touched_insert AFTER INSERT ON snapshot_rows BEGIN INSERT INTO touched VALUES (NEW.id); END;"
        "CREATE TRIGGER touched_update AFTER UPDATE ON snapshot_rows BEGIN INSERT INTO touched VALUES (NEW.id); END;"
        "CREATE TRIGGER touched_delete AFTER DELETE ON snapshot_rows BEGIN INSERT INTO touched VALUES (OLD.id); END;");
  }
  // The ids written since the last call, each once, in order.
  std::vector<std::string> rowsWritten() {
    auto out = column("SELECT DISTINCT id FROM touched ORDER BY id");
    engine_->database().exec("DELETE FROM touched");
    return out;
  }
  int64_t count(const std::string& table) {
    auto st = engine_->database().prepareUncached("SELECT COUNT(*) FROM " + table);
    st.step();
    return st.integer(0);
  }

  testsupport::TempDir dir_{"vantrel_localdb_"};
  std::unique_ptr<LocalDbEngine> engine_;
  LogCapture log_;
};

TEST_F(LocalDbEngineTest, FreshFileIsVersion10WithAllTablesAndIndexes) {
  auto r = openLocalDbFile(path());
  EXPECT_EQ(r.foundVersion, 0);
  EXPECT_EQ(r.stepsRun, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10}));
  EXPECT_EQ(r.db->userVersion(), 10);
  engine_ = std::make_unique<LocalDbEngine>(std::move(r.db));

  auto tables = column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  EXPECT_EQ(tables, (std::vector<std::string>{"app_update_previous", "drafts", "held_outbox", "journal_attachments",
                                              "journal_items", "journal_profile", "journal_sync_meta", "messages",
                                              "outbox", "personal_vault_items", "personal_vault_sync_meta",
                                              "snapshot_row_lists", "snapshot_rows", "snapshots", "vetrane_cache"}));
  auto indexes = column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
  EXPECT_EQ(indexes, (std::vector<std::string>{"idx_held_outbox_account", "idx_journal_attach_item", "idx_journal_items_kind",
                                               "idx_messages_conv", "idx_outbox_conv", "idx_personal_vault_updated",
                                               "idx_snapshot_rows_pos"}));
  auto cols = column("SELECT name FROM pragma_table_info('journal_items')");
  EXPECT_EQ(std::vector<std::string>(cols.end() - 2, cols.end()), (std::vector<std::string>{"ticketDateMs", "syncedAtMs"}));
  EXPECT_EQ(column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});

  engine_.reset();
  auto again = openLocalDbFile(path());
  EXPECT_EQ(again.foundVersion, 10);
  EXPECT_TRUE(again.stepsRun.empty());
}

// The file as an older build left it: steps 1 to 3 (and step 4, with the later column, for v4).
void buildOldFile(const std::string& path, int version, bool v4WithTicketDate) {
  SqliteDatabase db(path);
  db.exec(
      "CREATE TABLE snapshots (key TEXT PRIMARY KEY, json TEXT NOT NULL);"
      "CREATE TABLE messages (id TEXT PRIMARY KEY, conversationId TEXT NOT NULL, createdAtMs INTEGER NOT NULL,"
      " json TEXT NOT NULL);"
      "CREATE INDEX idx_messages_conv ON messages (conversationId, createdAtMs DESC);"
      "CREATE TABLE outbox (id TEXT PRIMARY KEY, conversationId TEXT NOT NULL, payloadJson TEXT NOT NULL,"
      " createdAtMs INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, lastError TEXT);"
      "CREATE INDEX idx_outbox_conv ON outbox (conversationId, createdAtMs ASC);"
      "CREATE TABLE drafts (conversationId TEXT PRIMARY KEY, text TEXT NOT NULL DEFAULT '', replyToId TEXT,"
      " editingId TEXT, updatedAtMs INTEGER NOT NULL);"
      "CREATE TABLE app_update_previous (platform TEXT PRIMARY KEY, version TEXT NOT NULL,"
      " buildNumber INTEGER NOT NULL, label TEXT NOT NULL, savedAtMs INTEGER NOT NULL);"
      "INSERT INTO messages VALUES ('old1', 'c1', 1000, '{\"id\":\"old1\"}');"
      "INSERT INTO outbox VALUES ('o1', 'c1', '{\"text\":\"unsent\"}', 5, 2, 'offline');");
  if (version >= 4) {
    db.exec(
        "CREATE TABLE journal_profile (id INTEGER PRIMARY KEY CHECK (id = 1), phone TEXT NOT NULL DEFAULT '',"
        " address TEXT NOT NULL DEFAULT '', updatedAtMs INTEGER NOT NULL DEFAULT 0, dirty INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE journal_attachments (localId TEXT PRIMARY KEY, serverId TEXT, itemLocalId TEXT NOT NULL,"
        " localPath TEXT NOT NULL, fileName TEXT NOT NULL, mimeType TEXT NOT NULL, updatedAtMs INTEGER NOT NULL,"
        " dirty INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE journal_sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
    db.exec(std::string("CREATE TABLE journal_items (localId TEXT PRIMARY KEY, serverId TEXT, kind TEXT NOT NULL,"
                        " title TEXT NOT NULL DEFAULT '', body TEXT NOT NULL DEFAULT '',"
                        " checklistJson TEXT NOT NULL DEFAULT '[]', ticketCategory TEXT NOT NULL DEFAULT 'other',"
                        " updatedAtMs INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0,"
                        " dirty INTEGER NOT NULL DEFAULT 0") +
            (v4WithTicketDate || version >= 5 ? ", ticketDateMs INTEGER" : "") + ")");
  }
  if (version >= 6) db.exec("CREATE TABLE vetrane_cache (key TEXT PRIMARY KEY, json TEXT NOT NULL, updatedAtMs INTEGER NOT NULL)");
  if (version >= 8)
    db.exec(
        "CREATE TABLE personal_vault_items (id TEXT PRIMARY KEY, json TEXT NOT NULL, createdAtMs INTEGER NOT NULL,"
        " updatedAtMs INTEGER NOT NULL, dirty INTEGER NOT NULL DEFAULT 0, deleted INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE personal_vault_sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
  db.setUserVersion(version);
}

TEST_F(LocalDbEngineTest, OlderFilesRunOnlyTheMissingSteps) {
  struct Case {
    int version;
    bool ticketDateAlready;
    std::vector<int> steps;
  } cases[] = {
      {3, false, {4, 5, 6, 8, 9, 10}},
      {4, true, {5, 6, 8, 9, 10}},
      {6, false, {8, 9, 10}},
      {8, false, {9, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    std::filesystem::remove(path());
    buildOldFile(path(), c.version, c.ticketDateAlready);
    auto r = openLocalDbFile(path());
    EXPECT_EQ(r.foundVersion, c.version);
    EXPECT_EQ(r.stepsRun, c.steps);
    EXPECT_EQ(r.db->userVersion(), 10);
    engine_ = std::make_unique<LocalDbEngine>(std::move(r.db));
    EXPECT_EQ(count("sqlite_master WHERE type = 'table'"), 15);
    EXPECT_EQ(column("SELECT name FROM pragma_table_info('journal_items')").back(), "syncedAtMs");
    // The old rows survive the upgrade.
    EXPECT_TRUE(engine_->hasMessageId("old1"));
    auto outbox = engine_->loadOutbox(std::nullopt);
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].attempts, 2);
    engine_.reset();
  }
}

TEST_F(LocalDbEngineTest, NewerFileKeepsItsVersionAndSaysSo) {
  open().upsertMessages({messageRow("m1", "c1", 1)});
  engine_->database().setUserVersion(11);
  engine_.reset();

  auto r = openLocalDbFile(path());
  EXPECT_TRUE(r.newerThanKnown);
  EXPECT_TRUE(r.stepsRun.empty());
  EXPECT_EQ(r.db->userVersion(), 11);
  EXPECT_TRUE(log_.contains("LocalDb: database version 11 is newer than 10; opened read-compatible"));
  LocalDbEngine engine(std::move(r.db));
  EXPECT_EQ(engine.loadMessages("c1", 10, std::nullopt).size(), 1u);
}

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

// The conversation list is kept one sealed row per conversation: a list an older build stored
// whole is converted on its first read, and later writes touch only the rows they name.
TEST_F(LocalDbEngineTest, ListsKeptAsRowsConvertOnceAndWriteOnlyWhatChanged) {
  auto sealer = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  auto& db = open(sealer);
  auto conv = [](const char* id, const char* preview) { return json{{"id", id}, {"lastMessagePreview", preview}}; };
  auto ids = [](const std::optional<std::vector<json>>& list) {
    std::vector<std::string> out;
    for (const auto& c : list.value()) out.push_back(c["id"].get<std::string>() + "=" + c["lastMessagePreview"].get<std::string>());
    return out;
  };
  db.saveSnapshot("conversations", {conv("c1", "a"), conv("c2", "a"), conv("c3", "a")});
  EXPECT_EQ(ids(db.loadSnapshotRows("conversations")), (std::vector<std::string>{"c1=a", "c2=a", "c3=a"}));
  EXPECT_EQ(count("snapshots"), 0) << "the whole-list value is gone once converted";
  for (const auto& value : column("SELECT json FROM snapshot_rows")) EXPECT_EQ(value.rfind("vnxenc1:", 0), 0u);

  watchRowWrites();
  auto touched = [&] { return rowsWritten(); };
  EXPECT_EQ(ids(db.loadSnapshotRows("conversations")), (std::vector<std::string>{"c1=a", "c2=a", "c3=a"}));
  EXPECT_TRUE(touched().empty()) << "a later read converts nothing";
  EXPECT_EQ(ids(db.loadSnapshotRows("conversations", 1, 1)), std::vector<std::string>{"c2=a"});
  EXPECT_EQ(ids(db.loadSnapshotRows("conversations", 1)), (std::vector<std::string>{"c2=a", "c3=a"}));

  // c2 changed and moved to the top: c2 alone is written, the others keep their places.
  db.writeSnapshotRows("conversations", {{"c2", "c1", "c3"}, {{"c2", conv("c2", "b")}}, true});
  EXPECT_EQ(ids(db.loadSnapshot("conversations")), (std::vector<std::string>{"c2=b", "c1=a", "c3=a"}));
  EXPECT_EQ(touched(), std::vector<std::string>{"c2"});
  // A change in place writes its row alone; an id that left the list loses its row.
  db.writeSnapshotRows("conversations", {{"c2", "c1", "c3"}, {{"c3", conv("c3", "b")}}, false});
  EXPECT_EQ(touched(), std::vector<std::string>{"c3"});
  // Rows made as they are written land like the others, only those named, each made once.
  {
    int made = 0;
    SnapshotRowChanges lazy{{"c2", "c1", "c3"}, {}, false};
    lazy.madeRowIds = {"c1", "c9"};
    lazy.madeRow = [&](std::size_t i) {
      ++made;
      return conv(i == 0 ? "c1" : "c9", "m").dump();
    };
    db.writeSnapshotRows("conversations", lazy);
    EXPECT_EQ(ids(db.loadSnapshot("conversations")), (std::vector<std::string>{"c2=b", "c1=m", "c3=b"}));
    EXPECT_EQ(touched(), std::vector<std::string>{"c1"}) << "an id not in the order is not written";
    EXPECT_EQ(made, 1);
  }
  db.writeSnapshotRows("conversations", {{"c2", "c3"}, {}, true});
  EXPECT_EQ(ids(db.loadSnapshot("conversations")), (std::vector<std::string>{"c2=b", "c3=b"}));
  EXPECT_EQ(touched(), std::vector<std::string>{"c1"});
  // A pushed row replaces its stored one; a row of an unlisted id is not added.
  db.replaceSnapshotRows("conversations", {conv("c3", "c"), conv("c9", "c")});
  EXPECT_EQ(ids(db.loadSnapshot("conversations")), (std::vector<std::string>{"c2=b", "c3=c"}));
  EXPECT_EQ(touched(), std::vector<std::string>{"c3"});

  // An empty list is still a stored list; a clear leaves none.
  db.writeSnapshotRows("conversations", {{}, {}, true});
  EXPECT_EQ(db.loadSnapshot("conversations"), std::optional<std::vector<json>>(std::vector<json>{}));
  db.saveSnapshot("conversations", {conv("c5", "d")});
  EXPECT_EQ(ids(db.loadSnapshot("conversations")), std::vector<std::string>{"c5=d"});
  EXPECT_EQ(count("snapshots"), 0);
  db.clear();
  EXPECT_EQ(db.loadSnapshotRows("conversations"), std::nullopt);
}

// Many edits of a stored list, as pushes and refreshes make them: each reads back in the list's
// order, a move to the top or an addition writes one row, and a list stored before the rows had
// gaps between their numbers (0, 1, 2, ...) is renumbered once when something goes between two
// of them.
TEST_F(LocalDbEngineTest, EditedListsReadBackInOrderAndAMoveWritesOneRow) {
  auto& db = open(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  auto loaded = [&] {
    std::vector<std::string> out;
    const auto rows = db.loadSnapshotRows("conversations");
    for (const auto& c : rows.value()) out.push_back(c["id"].get<std::string>());
    return out;
  };
  std::vector<std::string> list;
  for (int i = 0; i < 40; ++i) list.push_back("c" + std::to_string(i));
  SnapshotRowChanges all{list, {}, true};
  for (const auto& id : list) all.rows.emplace_back(id, json{{"id", id}});
  db.writeSnapshotRows("conversations", all);
  // As an older build numbered them.
  engine_->database().exec("UPDATE snapshot_rows SET pos = pos / 65536 - 1");
  ASSERT_EQ(loaded(), list);
  watchRowWrites();
  auto touched = [&] { return static_cast<int64_t>(rowsWritten().size()); };
  std::mt19937 random(7);
  int fresh = 100;
  for (int round = 0; round < 300; ++round) {
    const int kind = static_cast<int>(random() % 6);
    auto pick = [&] { return static_cast<std::size_t>(random() % list.size()); };
    SnapshotRowChanges c;
    int64_t expectTouched = -1;
    if (kind == 0 || kind == 1) {  // a message: a conversation to the top, with its row
      const auto at = pick();
      const std::string id = list[at];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      list.insert(list.begin(), id);
      c = {list, {{id, json{{"id", id}, {"round", round}}}}, true};
      expectTouched = 1;
    } else if (kind == 2) {  // a new conversation at the top
      const std::string id = "n" + std::to_string(fresh++);
      list.insert(list.begin(), id);
      c = {list, {{id, json{{"id", id}}}}, true};
      expectTouched = 1;
    } else if (kind == 3 && list.size() > 5) {  // one leaves
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick()));
      c = {list, {}, true};
      expectTouched = 1;
    } else if (kind == 4) {  // one added in the middle, with the order otherwise unchanged
      const std::string id = "m" + std::to_string(fresh++);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(pick()), id);
      c = {list, {{id, json{{"id", id}}}}, false};
    } else {  // a refresh that reorders a few
      for (int k = 0; k < 3; ++k) std::swap(list[pick()], list[pick()]);
      c = {list, {}, true};
    }
    db.writeSnapshotRows("conversations", c);
    ASSERT_EQ(loaded(), list) << "round " << round << ", kind " << kind;
    const auto n = touched();
    if (expectTouched >= 0) {
      EXPECT_EQ(n, expectTouched) << "round " << round << ", kind " << kind;
    }
  }
  // A move to the bottom, and one to the top with its row made as it is written.
  std::rotate(list.begin(), list.begin() + 1, list.end());
  db.writeSnapshotRows("conversations", {list, {}, true});
  EXPECT_EQ(touched(), 1);
  std::rotate(list.rbegin(), list.rbegin() + 1, list.rend());
  SnapshotRowChanges lazy{list, {}, true};
  lazy.madeRowIds = {list.front()};
  lazy.madeRow = [&](std::size_t) { return json{{"id", list.front()}, {"made", true}}.dump(); };
  db.writeSnapshotRows("conversations", lazy);
  EXPECT_EQ(touched(), 1);
  EXPECT_EQ(loaded(), list);
  EXPECT_TRUE(db.loadSnapshotRows("conversations")->front()["made"].get<bool>());
  // A new message's move: its row alone, also once the numbers below have run out; an id without
  // a row changes nothing.
  for (const bool lowest : {false, true}) {
    if (lowest) engine_->database().exec("UPDATE snapshot_rows SET pos = -4611686018427387904 WHERE id = '" + list.front() + "'");
    touched();
    std::rotate(list.begin(), list.begin() + 7, list.begin() + 8);
    db.moveSnapshotRowToFront("conversations", list.front());
    EXPECT_EQ(loaded(), list);
    if (!lowest) {
      EXPECT_EQ(touched(), 1);
    }
  }
  touched();
  db.moveSnapshotRowToFront("conversations", "nobody");
  db.moveSnapshotRowToFront("conversations", list.front());
  EXPECT_EQ(touched(), 0);
  EXPECT_EQ(loaded(), list);
}

// A clear that keeps some keys keeps them in both forms: stored whole and one row per element.
TEST_F(LocalDbEngineTest, AClearKeepingKeysKeepsTheirRowListsToo) {
  auto& db = open(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  auto rowsOf = [](std::vector<std::string> ids) {
    SnapshotRowChanges c{.order = ids, .rows = {}, .orderChanged = true};
    for (const auto& id : ids) c.rows.emplace_back(id, json{{"id", id}});
    return c;
  };
  db.writeSnapshotRows("kept:a", rowsOf({"n1", "n2"}));
  db.writeSnapshotRows("conversations", rowsOf({"c1"}));
  db.saveSnapshot("kept:b", {json{{"whole", true}}});
  db.saveSnapshot("users", {json{{"id", "u"}}});
  db.clearKeepingSnapshots({"kept:"});
  ASSERT_TRUE(db.loadSnapshotRows("kept:a"));
  EXPECT_EQ(db.loadSnapshotRows("kept:a")->size(), 2u);
  EXPECT_TRUE(db.loadSnapshot("kept:b"));
  EXPECT_EQ(db.loadSnapshotRows("conversations"), std::nullopt);
  EXPECT_EQ(db.loadSnapshot("users"), std::nullopt);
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

// The outbox holds what the server does not have yet: each of its writes commits with
// synchronous = FULL (the WAL reaches the disk before the write counts), the caches stay NORMAL.
TEST_F(LocalDbEngineTest, OutboxWritesCommitWithFullDurability) {
  auto& db = open();
  std::vector<std::string> statements;
  sqlite3_trace_v2(
      db.database().handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* self, void* stmt, void*) -> int {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        static_cast<std::vector<std::string>*>(self)->push_back(sql ? sql : "");
        return 0;
      },
      &statements);
  auto syncModeAround = [&](const std::string& fragment) -> std::string {
    std::string mode = "NORMAL";
    for (const auto& s : statements) {
      if (s.find("PRAGMA synchronous = FULL") != std::string::npos) mode = "FULL";
      if (s.find("PRAGMA synchronous = NORMAL") != std::string::npos) mode = "NORMAL";
      if (s.find(fragment) != std::string::npos) return mode;
    }
    return "not run";
  };
  EXPECT_TRUE(db.enqueueOutbox("c1", "t1", json{{"text", "x"}}, std::nullopt, 1));
  db.bumpOutboxAttempt("t1", "offline");
  db.removeOutbox("t1");
  db.saveSnapshot("users", {json{{"id", "u1"}}});
  EXPECT_EQ(syncModeAround("INSERT OR REPLACE INTO outbox"), "FULL");
  EXPECT_EQ(syncModeAround("UPDATE outbox"), "FULL");
  EXPECT_EQ(syncModeAround("DELETE FROM outbox"), "FULL");
  EXPECT_EQ(syncModeAround("INSERT OR REPLACE INTO snapshots"), "NORMAL");
  sqlite3_trace_v2(db.database().handle(), 0, nullptr, nullptr);
  EXPECT_EQ(column("PRAGMA synchronous"), std::vector<std::string>{"1"}) << "NORMAL again after the outbox";
}

// The replay sends the rows in the order they were first written: a row written again (its
// delivery failed) keeps its place, and rows of the same millisecond keep theirs.
TEST_F(LocalDbEngineTest, OutboxRowsKeepTheirFirstPlaceWhenWrittenAgain) {
  auto& db = open();
  db.enqueueOutbox("c1", "a", json{{"text", "a"}}, std::nullopt, 5);
  db.enqueueOutbox("c1", "b", json{{"text", "b"}}, std::nullopt, 5);
  db.enqueueOutbox("c1", "c", json{{"text", "c"}}, std::nullopt, 5);
  db.enqueueOutbox("c1", "d", json{{"text", "d"}}, std::nullopt, 6);
  db.enqueueOutbox("c1", "a", json{{"text", "a"}}, std::string("Request failed"), 50);
  db.enqueueOutbox("c1", "b", json{{"text", "b2"}}, std::string("Request failed"), 60);
  std::vector<std::string> ids;
  for (const auto& row : db.loadOutbox("c1")) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
  const auto rows = db.loadOutbox(std::nullopt);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].lastError, std::optional<std::string>("Request failed"));
  EXPECT_EQ(rows[1].payload["text"], "b2");
}

TEST_F(LocalDbEngineTest, WithoutSealerEverythingIsClearAndPurgeDoesNothing) {
  auto& db = open();
  db.upsertMessages({messageRow("m1", "c1", 1)});
  db.saveDraft("c1", "hello", std::nullopt, std::nullopt, 1);
  EXPECT_EQ(column("SELECT text FROM drafts"), std::vector<std::string>{"hello"});
  EXPECT_EQ(json::parse(column("SELECT json FROM messages").at(0))["id"], "m1");
  EXPECT_EQ(db.purgeUnreadableSealedRows(), 0);
}

// Rows sealed under key A, plain rows, then the key changes to B.
void writeMixedRows(LocalDbEngine& db) {
  db.upsertMessages({messageRow("m1", "c1", 1), messageRow("m2", "c1", 2)});
  db.saveSnapshot("users", {json{{"id", "u1"}}});
  db.enqueueOutbox("c1", "tmp1", json{{"text", "x"}}, std::nullopt, 1);
  db.saveDraft("c1", "draft", std::nullopt, std::nullopt, 1);
  db.upsertPersonalVaultItem(json{{"id", "v1"}, {"createdAt", "2024-05-01T00:00:00Z"}});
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

TEST_F(LocalDbEngineTest, ClearEmptiesThePetHealthCacheToo) {
  auto& db = open();
  writeMixedRows(db);
  db.saveVetraneCache("pets", json::array({1, 2}), 10);
  db.saveVetraneCache("pets", json::array({3}), 20);
  auto pets = db.loadVetraneCache("pets");
  ASSERT_TRUE(pets);
  EXPECT_EQ(pets->json, json::array({3}));
  EXPECT_EQ(pets->updatedAtMs, 20);
  db.saveJournalProfile({"123", "street", 5, true});
  db.setJournalSyncMeta("journal_last_sync_ms", "5");
  db.savePreUpdateRelease(41, "2.8.1", "linux", "2.8.1", 7);
  db.clear();
  for (const auto& t : localDbClearedTables()) EXPECT_EQ(count(t), 0) << t;
  EXPECT_EQ(count("vetrane_cache"), 0);
  db.saveVetraneCache("pets", json::array({4}), 30);
  (void)db.clearForSignOut(std::string("alice"));
  EXPECT_EQ(count("vetrane_cache"), 0) << "a sign-out leaves no health row";
  db.saveVetraneCache("pets", json::array({5}), 40);
  db.clearVetraneCache();
  EXPECT_EQ(db.loadVetraneCache("pets"), std::nullopt);
  EXPECT_FALSE(log_.contains("failed"));
}

// A forced sign-out holds the account's outbox, as stored, for its next sign-in: other accounts
// never load it, their own sign-outs keep it, and it comes back in its order with its attempts.
TEST_F(LocalDbEngineTest, HeldOutboxRowsComeBackOnlyForTheirAccount) {
  auto sealer = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  auto& db = open(sealer);
  db.enqueueOutbox("c1", "temp_2", json{{"text", "second"}}, std::nullopt, 7);
  db.enqueueOutbox("c1", "temp_1", json{{"text", "first"}}, std::nullopt, 5);
  db.bumpOutboxAttempt("temp_1", "offline");
  const auto sealedBefore = column("SELECT payloadJson FROM outbox ORDER BY id");
  db.saveDraft("c1", "draft", std::nullopt, std::nullopt, 1);

  auto held = db.clearForSignOut(std::string("alice"));
  EXPECT_EQ(std::set<std::string>(held.begin(), held.end()), (std::set<std::string>{"temp_1", "temp_2"}));
  for (const auto& t : localDbClearedTables()) EXPECT_EQ(count(t), 0) << t;
  EXPECT_EQ(column("SELECT payloadJson FROM held_outbox ORDER BY id"), sealedBefore) << "moved as stored";

  // Bob signs in, queues one of his own and signs out himself: Alice's rows stay held.
  EXPECT_EQ(db.releaseHeldOutbox("bob"), 0);
  EXPECT_TRUE(db.loadOutbox(std::nullopt).empty());
  db.enqueueOutbox("c2", "temp_9", json{{"text", "bob's"}}, std::nullopt, 9);
  EXPECT_EQ(db.clearForSignOut(std::nullopt).size(), 2u);
  EXPECT_EQ(count("outbox"), 0);

  EXPECT_EQ(db.releaseHeldOutbox("alice"), 2);
  EXPECT_EQ(count("held_outbox"), 0);
  const auto rows = db.loadOutbox(std::nullopt);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, "temp_1");
  EXPECT_EQ(rows[0].payload["text"], "first");
  EXPECT_EQ(rows[0].attempts, 1);
  EXPECT_EQ(rows[0].lastError, std::optional<std::string>("offline"));
  EXPECT_EQ(rows[1].payload["text"], "second");
  EXPECT_EQ(db.releaseHeldOutbox("alice"), 0) << "released once";

  // The device's full clear (storage wipe, reset) drops what is held too.
  db.clearForSignOut(std::string("alice"));
  ASSERT_EQ(count("held_outbox"), 2);
  db.clear();
  EXPECT_EQ(count("held_outbox"), 0);
  EXPECT_FALSE(log_.contains("failed"));
}

TEST_F(LocalDbEngineTest, MessageBatchesPagesAndLookups) {
  auto& db = open();
  std::vector<json> batch;
  for (int i = 0; i < 10; ++i) batch.push_back(messageRow("m" + std::to_string(i), "c1", i));
  batch[6].erase("createdAt");
  db.upsertMessages(batch);
  EXPECT_EQ(count("messages"), 0) << "one bad row stores none of the batch";
  EXPECT_TRUE(log_.contains("LocalDb upsertMessages failed: "));

  // The same for a batch large enough to be encoded on helper threads.
  std::vector<json> big;
  for (int i = 0; i < 5000; ++i) big.push_back(messageRow("b" + std::to_string(i), "c3", i % 1440));
  big[3333]["createdAt"] = "not a time";
  db.upsertMessages(big);
  EXPECT_EQ(count("messages"), 0);
  big[3333] = json::array();
  db.upsertMessages(big);
  EXPECT_EQ(count("messages"), 0) << "a row that is not an object";
  big[3333] = messageRow("b3333", "c3", 1);
  db.upsertMessages(big);
  EXPECT_EQ(count("messages"), 5000);
  for (const auto& row : big) EXPECT_EQ(db.loadMessageById(row["id"]), row) << "every row whole, none cut or shifted";
  db.purgeConversation("c3");

  batch[6] = messageRow("m6", "c1", 6);
  batch.push_back(messageRow("other", "c2", 3));
  db.upsertMessages(batch);
  EXPECT_EQ(count("messages"), 11);

  auto page = db.loadMessages("c1", 3, parseIsoTimeMs("2024-05-01T00:05:00.000Z"));
  std::vector<std::string> ids;
  for (auto& m : page) ids.push_back(m["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"m4", "m3", "m2"})) << "strictly older, newest first";
  EXPECT_EQ(db.loadMessages("c1", 50, std::nullopt).size(), 10u);

  EXPECT_TRUE(db.hasMessageId("m1"));
  EXPECT_FALSE(db.hasMessageId(""));
  EXPECT_EQ(db.loadMessageById("m1")->at("id"), "m1");
  EXPECT_EQ(db.loadMessageById(""), std::nullopt);
  db.deleteMessage("m1");
  EXPECT_FALSE(db.hasMessageId("m1"));

  db.enqueueOutbox("c1", "t1", json::object(), std::nullopt, 1);
  db.saveDraft("c1", "x", std::nullopt, std::nullopt, 1);
  db.purgeConversation("c1");
  EXPECT_EQ(count("messages"), 1);
  EXPECT_EQ(db.outboxCount(std::nullopt), 0);
  EXPECT_EQ(db.loadDraft("c1"), std::nullopt);
}

TEST_F(LocalDbEngineTest, EncryptedEchoDoesNotWipeTheDecryptedCopy) {
  auto& db = open(ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey()));
  json decrypted = messageRow("m1", "c1", 1, "decrypted text");
  decrypted["encrypted"] = true;
  db.upsertMessages({decrypted});
  json echo = messageRow("m1", "c1", 1, "");
  echo["encrypted"] = true;
  echo["ciphertext"] = "CT";
  db.upsertMessages({echo});
  auto stored = db.loadMessageById("m1");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["text"], "decrypted text");
  EXPECT_EQ((*stored)["ciphertext"], "CT");

  // The same merge inside a batch large enough for the helper threads: echoes in several chunks,
  // each keeping its own decrypted copy and landing under its own conversation and time.
  std::vector<json> big;
  for (int i = 0; i < 2600; ++i) big.push_back(messageRow("b" + std::to_string(i), "c2", i == 2599 ? 1430 : 100 + i % 1300, "plain " + std::to_string(i)));
  for (int i : {5, 1300, 2599}) big[static_cast<size_t>(i)]["encrypted"] = true;
  db.upsertMessages(big);
  std::vector<json> echoes = big;
  for (int i : {5, 1300, 2599}) {
    auto& e = echoes[static_cast<size_t>(i)];
    e["text"] = "";
    e["ciphertext"] = "CT" + std::to_string(i);
  }
  db.upsertMessages(echoes);
  for (int i : {5, 1300, 2599}) {
    auto row = db.loadMessageById("b" + std::to_string(i));
    ASSERT_TRUE(row) << i;
    EXPECT_EQ((*row)["text"], "plain " + std::to_string(i));
    EXPECT_EQ((*row)["ciphertext"], "CT" + std::to_string(i));
  }
  const auto page = db.loadMessages("c2", 1, std::nullopt);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0]["id"], "b2599") << "the merged row keeps its time";
  EXPECT_EQ(db.loadMessages("c2", 3000, std::nullopt).size(), 2600u);
}

TEST_F(LocalDbEngineTest, OutboxAndDrafts) {
  auto& db = open();
  db.enqueueOutbox("c1", "b", json{{"n", 2}}, std::nullopt, 200);
  db.enqueueOutbox("c2", "a", json{{"n", 1}}, std::string("offline"), 100);
  db.enqueueOutbox("c1", "c", json{{"n", 3}}, std::nullopt, 300);
  auto all = db.loadOutbox(std::nullopt);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, "a");
  EXPECT_EQ(all[0].lastError, "offline");
  EXPECT_EQ(all[2].id, "c");
  EXPECT_EQ(db.loadOutbox(std::string("c1")).size(), 2u);
  db.bumpOutboxAttempt("b", "e1");
  db.bumpOutboxAttempt("b", "e2");
  auto b = db.loadOutbox(std::string("c1")).at(0);
  EXPECT_EQ(b.attempts, 2);
  EXPECT_EQ(b.lastError, "e2");
  db.enqueueOutbox("c1", "b", json{{"n", 2}}, std::nullopt, 400);
  EXPECT_EQ(db.loadOutbox(std::string("c1")).back().attempts, 0) << "re-enqueue starts again";
  EXPECT_EQ(db.outboxCount(std::nullopt), 3);
  EXPECT_EQ(db.outboxCount(std::string("c2")), 1);
  db.removeOutbox("a");
  EXPECT_EQ(db.outboxCount(std::nullopt), 2);

  db.saveDraft("c1", "keep", std::nullopt, std::nullopt, 1);
  db.saveDraft("c1", "   ", std::nullopt, std::nullopt, 2);
  EXPECT_EQ(db.loadDraft("c1"), std::nullopt) << "blank without targets deletes";
  db.saveDraft("c1", "   ", std::string("r1"), std::nullopt, 3);
  auto d = db.loadDraft("c1");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->text, "   ");
  EXPECT_EQ(d->replyToId, "r1");
  EXPECT_EQ(d->editingId, std::nullopt);
  db.clearDraft("c1");
  EXPECT_EQ(db.loadDraft("c1"), std::nullopt);
}

TEST_F(LocalDbEngineTest, JournalVaultAndUpdateRows) {
  auto& db = open();
  JournalItemRow item;
  item.localId = "i1";
  item.kind = "note";
  item.title = "t";
  item.ticketDateMs = 1234;
  item.updatedAtMs = 10;
  db.saveJournalItem(item);
  JournalItemRow gone = item;
  gone.localId = "i2";
  gone.deleted = true;
  gone.dirty = true;
  gone.updatedAtMs = 20;
  db.saveJournalItem(gone);
  ASSERT_EQ(db.loadJournalItems().size(), 1u);
  EXPECT_EQ(db.loadJournalItems()[0].ticketDateMs, 1234);
  EXPECT_EQ(db.loadDirtyJournalItems().at(0).localId, "i2");
  EXPECT_EQ(db.loadJournalItem("i2")->deleted, true);
  EXPECT_EQ(db.loadJournalItem("nope"), std::nullopt);

  JournalAttachmentRow a{"a1", std::string("s1"), "i1", "/tmp/f", "f.pdf", "application/pdf", 5, true};
  db.saveJournalAttachment(a);
  auto back = db.loadJournalAttachments("i1").at(0);
  EXPECT_EQ(back.toMap(), a.toMap());
  engine_->database().exec(
      "INSERT INTO journal_attachments (localId, itemLocalId, localPath, fileName, mimeType, updatedAtMs)"
      " VALUES ('a2', 'i1', '/p', '', '', 1)");
  EXPECT_EQ(db.loadAllJournalAttachments().size(), 2u);
  EXPECT_EQ(db.loadDirtyJournalAttachments().size(), 1u);
  auto fromNulls = JournalAttachmentRow::fromMap(json{{"localId", "x"}, {"itemLocalId", "i"}, {"localPath", "p"}});
  EXPECT_EQ(fromNulls.mimeType, "application/octet-stream");
  EXPECT_EQ(fromNulls.fileName, "");
  EXPECT_THROW(JournalAttachmentRow::fromMap(json{{"localId", "x"}}), std::exception);

  EXPECT_EQ(db.loadJournalProfile()->phone, "") << "empty profile";
  db.saveJournalProfile({"1", "a", 1, true});
  db.saveJournalProfile({"2", "b", 2, false});
  auto p = db.loadJournalProfile();
  EXPECT_EQ(p->phone, "2");
  EXPECT_FALSE(p->dirty);
  EXPECT_EQ(count("journal_profile"), 1);
  EXPECT_EQ(db.journalSyncMeta("journal_sync_cursor_version"), std::nullopt);
  db.setJournalSyncMeta("journal_sync_cursor_version", "3");
  EXPECT_EQ(db.journalSyncMeta("journal_sync_cursor_version"), "3");

  db.upsertPersonalVaultItem(json{{"id", "v1"}, {"createdAt", "2024-05-01T00:00:00.9Z"}, {"dirty", true}});
  db.upsertPersonalVaultItem(json{{"id", "v2"}, {"createdAt", "2024-06-01T00:00:00Z"}, {"updatedAtMs", 7}});
  db.upsertPersonalVaultItem(json{{"id", "v3"}});
  EXPECT_TRUE(log_.contains("LocalDb upsertPersonalVaultItem failed: "));
  EXPECT_EQ(column("SELECT updatedAtMs FROM personal_vault_items WHERE id = 'v1'"),
            std::vector<std::string>{"1714521600900"});
  auto vault = db.loadPersonalVaultItems();
  ASSERT_EQ(vault.size(), 2u);
  EXPECT_EQ(vault[0]["id"], "v2") << "newest creation first";
  EXPECT_EQ(db.loadDirtyPersonalVaultItems().size(), 1u);
  db.setPersonalVaultSyncMeta("99");
  EXPECT_EQ(db.personalVaultSyncMeta(), "99");
  db.deletePersonalVaultItem("v1");
  EXPECT_EQ(db.loadPersonalVaultItems().size(), 1u);
  db.clearPersonalVault();
  EXPECT_EQ(db.personalVaultSyncMeta(), std::nullopt);

  EXPECT_EQ(db.loadPreUpdateRelease("linux"), std::nullopt);
  db.savePreUpdateRelease(41, "2.8.1 (41)", "linux", "2.8.1", 5);
  auto rel = db.loadPreUpdateRelease("linux");
  ASSERT_TRUE(rel);
  EXPECT_EQ(rel->buildNumber, 41);
  EXPECT_EQ(rel->label, "2.8.1 (41)");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A stored row holds what a server sent; reading it back has the same depth limit and lenient
// strings as the answer it came in, so a hostile row never overflows the stack on every start.
TEST_F(LocalDbEngineTest, HostileStoredRowsAreReadSafely) {
  auto& db = open();
  db.upsertMessages({messageRow("m1", "c1", 1), messageRow("m2", "c1", 2)});
  db.saveSnapshot("conversations", {json{{"id", "c1"}}});
  const std::string deep = "{\"id\":\"m1\",\"x\":" + std::string(150000, '[') + std::string(150000, ']') + "}";
  auto rows = db.database().prepareUncached("UPDATE messages SET json = ? WHERE id = 'm1'");
  rows.bind(1, deep).run();
  auto cut = db.database().prepareUncached("UPDATE messages SET json = ? WHERE id = 'm2'");
  cut.bind(1, std::string(R"({"id":"m2","conversationId":"c1","text":"cut \ud83d"})")).run();
  auto snapshot = db.database().prepareUncached("UPDATE snapshots SET json = ? WHERE key = 'conversations'");
  snapshot.bind(1, std::string(150000, '[') + std::string(150000, ']')).run();

  const auto loaded = db.loadMessages("c1", 10, std::nullopt);
  ASSERT_EQ(loaded.size(), 1u) << "the too-deep row is skipped, the other one read";
  EXPECT_EQ(loaded[0]["text"], "cut \xEF\xBF\xBD");
  EXPECT_EQ(db.loadMessageById("m1"), std::nullopt);
  EXPECT_EQ(db.loadSnapshot("conversations"), std::nullopt);
}

}  // namespace
}  // namespace vantrel
