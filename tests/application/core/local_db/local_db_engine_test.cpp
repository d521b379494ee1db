// The local database engine: the file's schema and its upgrades, and the stores for messages,
// the outbox, drafts and the journal. Its kept lists and its sealing have files of their own.
#include "application/core/local_db/local_db_engine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "application/core/local_db/local_db_schema.h"
#include "tests/application/core/local_db/local_db_engine_fixture.h"

namespace vantrel {
namespace {

using nlohmann::json;
using testing_local_db::LocalDbEngineTest;
using testing_local_db::messageRow;

// A new SQLite file reports user version 0, so each step runs, in order. The numbering jumps from
// 6 to 8: nine steps lead to version 10, and code that counts steps or expects consecutive
// versions would be wrong.
TEST_F(LocalDbEngineTest, FreshFileIsVersion10WithAllTablesAndIndexes) {
  auto r = openLocalDbFile(path());
  EXPECT_EQ(r.foundVersion, 0);
  EXPECT_EQ(r.stepsRun, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10}));
  EXPECT_EQ(r.db->userVersion(), 10);
  // The fixture's column() and count() read through engine_, so the opened database has to be
  // handed over before the queries below.
  engine_ = std::make_unique<LocalDbEngine>(std::move(r.db));

  // The full list is compared, so a table added by a later step has to be named here, and the
  // total of 15 in the upgrade cases has to grow with it.
  auto tables = column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  EXPECT_EQ(tables, (std::vector<std::string>{"app_update_previous", "drafts", "held_outbox", "journal_attachments",
                                              "journal_items", "journal_profile", "journal_sync_meta", "messages",
                                              "outbox", "personal_vault_items", "personal_vault_sync_meta",
                                              "snapshot_row_lists", "snapshot_rows", "snapshots", "vetrane_cache"}));
  // SQLite makes its own index for each TEXT PRIMARY KEY and stores no SQL text for it. The NOT
  // NULL condition leaves just the indexes created by name.
  auto indexes = column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
  EXPECT_EQ(indexes, (std::vector<std::string>{"idx_held_outbox_account", "idx_journal_attach_item", "idx_journal_items_kind",
                                               "idx_messages_conv", "idx_outbox_conv", "idx_personal_vault_updated",
                                               "idx_snapshot_rows_pos"}));
  // The table info comes in column order, and a column added to an existing table lands at its
  // end. The last two names therefore show both later columns, in the order in which they were
  // added.
  auto cols = column("SELECT name FROM pragma_table_info('journal_items')");
  EXPECT_EQ(std::vector<std::string>(cols.end() - 2, cols.end()), (std::vector<std::string>{"ticketDateMs", "syncedAtMs"}));
  EXPECT_EQ(column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});

  // The first connection is closed before the file is opened again. The second open finds version
  // 10 and has nothing to run, so the steps are not repeated on each start.
  engine_.reset();
  auto again = openLocalDbFile(path());
  EXPECT_EQ(again.foundVersion, 10);
  EXPECT_TRUE(again.stepsRun.empty());
}

// The file as an older build left it: steps 1 to 3 (and step 4, with the later column, for v4).
void buildOldFile(const std::string& path, int version, bool v4WithTicketDate) {
  // The file is opened directly rather than through openLocalDbFile, so no upgrade step runs while
  // it is built. The connection closes on return, which leaves the file free for the real open.
  SqliteDatabase db(path);
  // These tables exist for each version built here. The two rows are the probes for data loss:
  // message old1, and outbox row o1 with two attempts already counted.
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
  // The blocks below add up: a version 8 file passes the tests for 4, 6 and 8 and gets the tables
  // of all three.
  if (version >= 4) {
    db.exec(
        "CREATE TABLE journal_profile (id INTEGER PRIMARY KEY CHECK (id = 1), phone TEXT NOT NULL DEFAULT '',"
        " address TEXT NOT NULL DEFAULT '', updatedAtMs INTEGER NOT NULL DEFAULT 0, dirty INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE journal_attachments (localId TEXT PRIMARY KEY, serverId TEXT, itemLocalId TEXT NOT NULL,"
        " localPath TEXT NOT NULL, fileName TEXT NOT NULL, mimeType TEXT NOT NULL, updatedAtMs INTEGER NOT NULL,"
        " dirty INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE journal_sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
    // The || binds tighter than the ?:, so the column is present when either condition holds.
    // Version 6 with the flag off has it; version 4 has it only with the flag on, which gives a
    // file numbered 4 that already contains what step 5 is about.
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
  // This number is what openLocalDbFile reports as foundVersion and uses to choose the steps, so
  // it has to match the tables made above.
  db.setUserVersion(version);
}

TEST_F(LocalDbEngineTest, OlderFilesRunOnlyTheMissingSteps) {
  // In the version 4 case the ticket date column is already there, yet step 5 is still expected to
  // run. SQLite refuses to add a column that exists, so that step has to cope with finding it.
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
    // Each case needs an empty path, since buildOldFile creates its tables without IF NOT EXISTS
    // and would fail on the previous case's file.
    std::filesystem::remove(path());
    buildOldFile(path(), c.version, c.ticketDateAlready);
    auto r = openLocalDbFile(path());
    EXPECT_EQ(r.foundVersion, c.version);
    EXPECT_EQ(r.stepsRun, c.steps);
    EXPECT_EQ(r.db->userVersion(), 10);
    engine_ = std::make_unique<LocalDbEngine>(std::move(r.db));
    // The fixture's count() appends its argument to "SELECT COUNT(*) FROM ", so a WHERE clause can
    // be passed along with the table name. Each starting version must end with the same 15 tables
    // as a fresh file.
    EXPECT_EQ(count("sqlite_master WHERE type = 'table'"), 15);
    EXPECT_EQ(column("SELECT name FROM pragma_table_info('journal_items')").back(), "syncedAtMs");
    // The old rows survive the upgrade.
    EXPECT_TRUE(engine_->hasMessageId("old1"));
    // Two attempts is the value put in by buildOldFile. A step that rebuilt the outbox without
    // copying its columns would bring back the default of 0.
    auto outbox = engine_->loadOutbox(std::nullopt);
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].attempts, 2);
    // The engine holds the file open. It is closed here so that the next round can remove the file
    // and build another at the same path.
    engine_.reset();
  }
}

TEST_F(LocalDbEngineTest, NewerFileKeepsItsVersionAndSaysSo) {
  open().upsertMessages({messageRow("m1", "c1", 1)});
  // One above the highest known version, as if a later build had used the file. The message is
  // stored first so that there is something to read back afterwards.
  engine_->database().setUserVersion(11);
  engine_.reset();

  auto r = openLocalDbFile(path());
  EXPECT_TRUE(r.newerThanKnown);
  EXPECT_TRUE(r.stepsRun.empty());
  // The version must stay at 11. Writing 10 would make a later build run its step again on a file
  // that already has it.
  EXPECT_EQ(r.db->userVersion(), 11);
  EXPECT_TRUE(log_.contains("LocalDb: database version 11 is newer than 10; opened read-compatible"));
  LocalDbEngine engine(std::move(r.db));
  EXPECT_EQ(engine.loadMessages("c1", 10, std::nullopt).size(), 1u);
}

TEST_F(LocalDbEngineTest, MessageBatchesPagesAndLookups) {
  auto& db = open();
  std::vector<json> batch;
  for (int i = 0; i < 10; ++i) batch.push_back(messageRow("m" + std::to_string(i), "c1", i));
  // Row 6 lacks its creation time, while the six rows before it are good. A count of 0 shows that
  // the batch is stored as a whole or not at all, and the failure is logged rather than thrown.
  batch[6].erase("createdAt");
  db.upsertMessages(batch);
  EXPECT_EQ(count("messages"), 0) << "one bad row stores none of the batch";
  EXPECT_TRUE(log_.contains("LocalDb upsertMessages failed: "));

  // The same for a batch large enough to be encoded on helper threads.
  std::vector<json> big;
  // The third argument counts minutes from 2024-05-01 00:00, as the paging check further down
  // shows. The remainder keeps it below the 1440 minutes of a day: row 1500 gets minute 60.
  for (int i = 0; i < 5000; ++i) big.push_back(messageRow("b" + std::to_string(i), "c3", i % 1440));
  // The bad row lies well inside the batch, with good rows on both sides, so its failure has to
  // reach the caller from wherever the row is encoded.
  big[3333]["createdAt"] = "not a time";
  db.upsertMessages(big);
  EXPECT_EQ(count("messages"), 0);
  big[3333] = json::array();
  db.upsertMessages(big);
  EXPECT_EQ(count("messages"), 0) << "a row that is not an object";
  // With the row put right, the same batch goes in complete. This also shows that the two failed
  // calls left nothing behind that blocks the next write.
  big[3333] = messageRow("b3333", "c3", 1);
  db.upsertMessages(big);
  EXPECT_EQ(count("messages"), 5000);
  // Comparing the whole JSON, not just the id, catches a row that was stored under its neighbour's
  // id or with part of its text.
  for (const auto& row : big) EXPECT_EQ(db.loadMessageById(row["id"]), row) << "every row whole, none cut or shifted";
  // Conversation c3 is emptied so that the count of 11 below covers only the ten c1 rows and the
  // single c2 row.
  db.purgeConversation("c3");

  batch[6] = messageRow("m6", "c1", 6);
  batch.push_back(messageRow("other", "c2", 3));
  db.upsertMessages(batch);
  EXPECT_EQ(count("messages"), 11);

  // The bound is minute 5 and is itself excluded. Of the rows m0 to m4 that remain, the limit of 3
  // takes the newest: m4, m3, m2.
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
  // One call removes the conversation's messages, queued rows and draft. The one message left is
  // "other", which belongs to c2.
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
  // The echo has the same id, an empty text and the encrypted flag. A plain replace would lose the
  // readable text, so the engine has to combine the two: the text comes from the stored row and
  // the ciphertext from the echo.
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
  // The last row gets minute 1430, while the others range from 100 to 1399 (100 + 1299). That
  // makes b2599 the single newest row, which the page check at the end relies on.
  for (int i = 0; i < 2600; ++i) big.push_back(messageRow("b" + std::to_string(i), "c2", i == 2599 ? 1430 : 100 + i % 1300, "plain " + std::to_string(i)));
  // The three rows are near the start, in the middle and at the very end of the batch, so a merge
  // that mixed up positions between chunks would give one of them the wrong text.
  for (int i : {5, 1300, 2599}) big[static_cast<size_t>(i)]["encrypted"] = true;
  db.upsertMessages(big);
  // The other 2597 rows are sent again unchanged, so the merged rows have to find their places
  // among ordinary ones.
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
  // A limit of 1 returns the newest row. Had the merge dropped or swapped the creation time,
  // another row would come first.
  const auto page = db.loadMessages("c2", 1, std::nullopt);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0]["id"], "b2599") << "the merged row keeps its time";
  // Still 2600 under c2: the echoes replaced rows by id, adding none and moving none to another
  // conversation.
  EXPECT_EQ(db.loadMessages("c2", 3000, std::nullopt).size(), 2600u);
}

TEST_F(LocalDbEngineTest, OutboxAndDrafts) {
  auto& db = open();
  db.enqueueOutbox("c1", "b", json{{"n", 2}}, std::nullopt, 200);
  db.enqueueOutbox("c2", "a", json{{"n", 1}}, std::string("offline"), 100);
  db.enqueueOutbox("c1", "c", json{{"n", 3}}, std::nullopt, 300);
  // The rows were queued as b, a, c with times 200, 100, 300. They load by time, whichever
  // conversation they belong to, so a comes first and c last.
  auto all = db.loadOutbox(std::nullopt);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, "a");
  EXPECT_EQ(all[0].lastError, "offline");
  EXPECT_EQ(all[2].id, "c");
  EXPECT_EQ(db.loadOutbox(std::string("c1")).size(), 2u);
  // Each call adds one to the attempts and overwrites the error, so two calls leave 2 and "e2".
  db.bumpOutboxAttempt("b", "e1");
  db.bumpOutboxAttempt("b", "e2");
  auto b = db.loadOutbox(std::string("c1")).at(0);
  EXPECT_EQ(b.attempts, 2);
  EXPECT_EQ(b.lastError, "e2");
  db.enqueueOutbox("c1", "b", json{{"n", 2}}, std::nullopt, 400);
  EXPECT_EQ(db.loadOutbox(std::string("c1")).back().attempts, 0) << "re-enqueue starts again";
  // Writing id b again replaced its row, so there are still three rows.
  EXPECT_EQ(db.outboxCount(std::nullopt), 3);
  EXPECT_EQ(db.outboxCount(std::string("c2")), 1);
  db.removeOutbox("a");
  EXPECT_EQ(db.outboxCount(std::nullopt), 2);

  db.saveDraft("c1", "keep", std::nullopt, std::nullopt, 1);
  // A draft of spaces with neither a reply nor an edit target counts as no draft, and saving it
  // removes the "keep" stored before.
  db.saveDraft("c1", "   ", std::nullopt, std::nullopt, 2);
  EXPECT_EQ(db.loadDraft("c1"), std::nullopt) << "blank without targets deletes";
  // With a reply target the same spaces are worth keeping, since the draft still says which
  // message is being answered. The text is stored untrimmed.
  db.saveDraft("c1", "   ", std::string("r1"), std::nullopt, 3);
  auto d = db.loadDraft("c1");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->text, "   ");
  EXPECT_EQ(d->replyToId, "r1");
  EXPECT_EQ(d->editingId, std::nullopt);
  db.clearDraft("c1");
  EXPECT_EQ(db.loadDraft("c1"), std::nullopt);
}

// The outbox holds what the server does not have yet: each of its writes commits with
// synchronous = FULL (the WAL reaches the disk before the write counts), the caches stay NORMAL.
TEST_F(LocalDbEngineTest, OutboxWritesCommitWithFullDurability) {
  auto& db = open();
  // SQLite keeps a pointer to this vector while tracing is on, so it has to outlive the trace.
  std::vector<std::string> statements;
  // The callback is a C function pointer, so the lambda can capture nothing and gets the vector
  // through its context argument. sqlite3_sql returns the text as prepared, with its placeholders,
  // which is what the fragments below are matched against.
  sqlite3_trace_v2(
      db.database().handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* self, void* stmt, void*) -> int {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        static_cast<std::vector<std::string>*>(self)->push_back(sql ? sql : "");
        return 0;
      },
      &statements);
  // Replays the recorded statements in order, remembering the last synchronous setting seen, and
  // returns the one in force at the first statement that contains the fragment. For FULL, INSERT,
  // NORMAL it answers "FULL". A fragment that never occurs gives "not run", so a reworded
  // statement fails the check instead of passing unnoticed.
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
  // The snapshot is written after the outbox calls, so it would show "FULL" if one of them had
  // left the stricter setting on.
  db.saveSnapshot("users", {json{{"id", "u1"}}});
  EXPECT_EQ(syncModeAround("INSERT OR REPLACE INTO outbox"), "FULL");
  EXPECT_EQ(syncModeAround("UPDATE outbox"), "FULL");
  EXPECT_EQ(syncModeAround("DELETE FROM outbox"), "FULL");
  EXPECT_EQ(syncModeAround("INSERT OR REPLACE INTO snapshots"), "NORMAL");
  // The database belongs to the fixture and outlives the local vector. Tracing has to stop here,
  // or a later statement would write through a dangling pointer.
  sqlite3_trace_v2(db.database().handle(), 0, nullptr, nullptr);
  // SQLite reports this setting as a number: 1 is NORMAL, 2 is FULL.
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
  // The new time of 50 must not count, or a would move behind d. Keeping the time 5 is not enough
  // either: SQLite's REPLACE deletes the row and inserts another, so with ties broken by a fresh
  // rowid the order would become c, a, b, d.
  db.enqueueOutbox("c1", "a", json{{"text", "a"}}, std::string("Request failed"), 50);
  db.enqueueOutbox("c1", "b", json{{"text", "b2"}}, std::string("Request failed"), 60);
  std::vector<std::string> ids;
  for (const auto& row : db.loadOutbox("c1")) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
  const auto rows = db.loadOutbox(std::nullopt);
  ASSERT_EQ(rows.size(), 4u);
  // Only the place is kept from the first write. The error and the payload come from the latest
  // one.
  EXPECT_EQ(rows[0].lastError, std::optional<std::string>("Request failed"));
  EXPECT_EQ(rows[1].payload["text"], "b2");
}

// A forced sign-out holds the account's outbox, as stored, for its next sign-in: other accounts
// never load it, their own sign-outs keep it, and it comes back in its order with its attempts.
TEST_F(LocalDbEngineTest, HeldOutboxRowsComeBackOnlyForTheirAccount) {
  auto sealer = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  auto& db = open(sealer);
  // The later row is queued first, so the order after the release has to come from the stored
  // times, not from the order of insertion.
  db.enqueueOutbox("c1", "temp_2", json{{"text", "second"}}, std::nullopt, 7);
  db.enqueueOutbox("c1", "temp_1", json{{"text", "first"}}, std::nullopt, 5);
  db.bumpOutboxAttempt("temp_1", "offline");
  // Sealing takes a new nonce each time, so a row that was opened and sealed again would differ
  // from this text. Equality below shows that the rows were moved without being touched.
  const auto sealedBefore = column("SELECT payloadJson FROM outbox ORDER BY id");
  db.saveDraft("c1", "draft", std::nullopt, std::nullopt, 1);

  auto held = db.clearForSignOut(std::string("alice"));
  EXPECT_EQ(std::set<std::string>(held.begin(), held.end()), (std::set<std::string>{"temp_1", "temp_2"}));
  // The held rows are still there at this point, so held_outbox cannot be one of the tables in
  // this list. clear() empties it as well, as the end of this test shows.
  for (const auto& t : localDbClearedTables()) EXPECT_EQ(count(t), 0) << t;
  EXPECT_EQ(column("SELECT payloadJson FROM held_outbox ORDER BY id"), sealedBefore) << "moved as stored";

  // Bob signs in, queues one of his own and signs out himself: Alice's rows stay held.
  EXPECT_EQ(db.releaseHeldOutbox("bob"), 0);
  EXPECT_TRUE(db.loadOutbox(std::nullopt).empty());
  db.enqueueOutbox("c2", "temp_9", json{{"text", "bob's"}}, std::nullopt, 9);
  // Without an account name, Bob's queued row is dropped rather than held. The two ids returned
  // are Alice's, which are still being held.
  EXPECT_EQ(db.clearForSignOut(std::nullopt).size(), 2u);
  EXPECT_EQ(count("outbox"), 0);

  EXPECT_EQ(db.releaseHeldOutbox("alice"), 2);
  EXPECT_EQ(count("held_outbox"), 0);
  const auto rows = db.loadOutbox(std::nullopt);
  ASSERT_EQ(rows.size(), 2u);
  // Time 5 comes before time 7, and the attempt and its error have made the trip through the held
  // table too.
  EXPECT_EQ(rows[0].id, "temp_1");
  EXPECT_EQ(rows[0].payload["text"], "first");
  EXPECT_EQ(rows[0].attempts, 1);
  EXPECT_EQ(rows[0].lastError, std::optional<std::string>("offline"));
  EXPECT_EQ(rows[1].payload["text"], "second");
  EXPECT_EQ(db.releaseHeldOutbox("alice"), 0) << "released once";

  // The device's full clear (storage wipe, reset) drops what is held too.
  db.clearForSignOut(std::string("alice"));
  // This check gives the next one its meaning: two rows are held again, so the 0 after clear() is
  // the work of clear().
  ASSERT_EQ(count("held_outbox"), 2);
  db.clear();
  EXPECT_EQ(count("held_outbox"), 0);
  EXPECT_FALSE(log_.contains("failed"));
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
  // A deleted item keeps its row until the deletion has been synced. It is left out of
  // loadJournalItems, yet found among the dirty items and by its id.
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
  // Inserted by hand to leave out serverId and dirty. The row must load with a null server id, and
  // the default of 0 keeps it out of the dirty list.
  engine_->database().exec(
      "INSERT INTO journal_attachments (localId, itemLocalId, localPath, fileName, mimeType, updatedAtMs)"
      " VALUES ('a2', 'i1', '/p', '', '', 1)");
  EXPECT_EQ(db.loadAllJournalAttachments().size(), 2u);
  EXPECT_EQ(db.loadDirtyJournalAttachments().size(), 1u);
  // A missing MIME type and file name get defaults, but the item id and the local path are
  // required: without them the row could not be tied to an item or a file, and fromMap throws.
  auto fromNulls = JournalAttachmentRow::fromMap(json{{"localId", "x"}, {"itemLocalId", "i"}, {"localPath", "p"}});
  EXPECT_EQ(fromNulls.mimeType, "application/octet-stream");
  EXPECT_EQ(fromNulls.fileName, "");
  EXPECT_THROW(JournalAttachmentRow::fromMap(json{{"localId", "x"}}), std::exception);

  // A profile that was never saved reads as an empty one, not as a missing value.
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

  // The fraction .9 means 900 milliseconds, not 9. With no updatedAtMs given, the creation time
  // stands in for it, hence the stored value ending in 900.
  db.upsertPersonalVaultItem(json{{"id", "v1"}, {"createdAt", "2024-05-01T00:00:00.9Z"}, {"dirty", true}});
  db.upsertPersonalVaultItem(json{{"id", "v2"}, {"createdAt", "2024-06-01T00:00:00Z"}, {"updatedAtMs", 7}});
  // An item without a creation time is refused and logged, so only v1 and v2 remain. v2 lists
  // first by its creation date, although its updatedAtMs of 7 is far lower than v1's.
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
  // Clearing the vault drops its sync mark along with the items, so the next sync does not
  // continue from a position whose items are gone.
  db.clearPersonalVault();
  EXPECT_EQ(db.personalVaultSyncMeta(), std::nullopt);

  EXPECT_EQ(db.loadPreUpdateRelease("linux"), std::nullopt);
  db.savePreUpdateRelease(41, "2.8.1 (41)", "linux", "2.8.1", 5);
  auto rel = db.loadPreUpdateRelease("linux");
  ASSERT_TRUE(rel);
  EXPECT_EQ(rel->buildNumber, 41);
  EXPECT_EQ(rel->label, "2.8.1 (41)");
}

// A stored row holds what a server sent; reading it back has the same depth limit and lenient
// strings as the answer it came in, so a hostile row never overflows the stack on every start.
TEST_F(LocalDbEngineTest, HostileStoredRowsAreReadSafely) {
  // Opened without a sealer, so the stored values are plain JSON and the raw updates below can put
  // other text in their place.
  auto& db = open();
  db.upsertMessages({messageRow("m1", "c1", 1), messageRow("m2", "c1", 2)});
  db.saveSnapshot("conversations", {json{{"id", "c1"}}});
  // 150,000 arrays inside one another, which is valid JSON. A reader that calls itself once per
  // level would need that many stack frames.
  const std::string deep = "{\"id\":\"m1\",\"x\":" + std::string(150000, '[') + std::string(150000, ']') + "}";
  auto rows = db.database().prepareUncached("UPDATE messages SET json = ? WHERE id = 'm1'");
  rows.bind(1, deep).run();
  auto cut = db.database().prepareUncached("UPDATE messages SET json = ? WHERE id = 'm2'");
  cut.bind(1, std::string(R"({"id":"m2","conversationId":"c1","text":"cut \ud83d"})")).run();
  auto snapshot = db.database().prepareUncached("UPDATE snapshots SET json = ? WHERE key = 'conversations'");
  snapshot.bind(1, std::string(150000, '[') + std::string(150000, ']')).run();

  const auto loaded = db.loadMessages("c1", 10, std::nullopt);
  ASSERT_EQ(loaded.size(), 1u) << "the too-deep row is skipped, the other one read";
  // The lone half comes back as U+FFFD, whose UTF-8 bytes are EF BF BD, and the rest of the text
  // is intact.
  EXPECT_EQ(loaded[0]["text"], "cut \xEF\xBF\xBD");
  EXPECT_EQ(db.loadMessageById("m1"), std::nullopt);
  EXPECT_EQ(db.loadSnapshot("conversations"), std::nullopt);
}

}  // namespace
}  // namespace vantrel
