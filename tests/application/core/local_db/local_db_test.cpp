// LocalDb as callers use it: awaited tasks over the real file, statements on its own thread.
#include "application/core/local_db/local_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "application/core/data/state_inputs.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/keyring_watch.h"
#include "application/core/session/session_state.h"
#include "application/core/local_db/local_db_schema.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_crypto/sealing_key_source.h"
#include "application/models/chat/message.h"
#include "application/services/storage/storage_service.h"
#include "platform/async/task.h"
#include "platform/state/state.h"
#include "support/test_env.h"
#include "tests/application/core/local_db/local_db_test_support.h"

namespace vantrel {
namespace {

using nlohmann::json;
using platform::blockOn;
using testing_local_db::LogCapture;
using testing_local_db::messageRow;

// A keyring stand-in under the real AppSecureStorage: `persisted` survives restarts (a new
// AppSecureStorage per run); while `locked`, every call fails as a locked keyring does.
struct KeyringState {
  std::map<std::string, std::string> persisted;
  bool locked = false;
  bool lookupsFail = false;  // reads fail for another reason (the service hiccups); writes work
};

class FakeKeyring : public SecretBackend {
 public:
  explicit FakeKeyring(KeyringState& s) : s_(s) {}
  platform::Task<std::optional<std::string>> lookup(std::string key) override {
    failIfLocked();
    if (s_.lookupsFail) throw SecretBackendError(SecretBackendError::Kind::Other, "lookup failed");
    auto it = s_.persisted.find(key);
    co_return it == s_.persisted.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  platform::Task<void> store(std::string key, std::string value) override {
    failIfLocked();
    s_.persisted[key] = value;
    co_return;
  }
  platform::Task<void> clear(std::string key) override {
    failIfLocked();
    s_.persisted.erase(key);
    co_return;
  }
  platform::Task<std::map<std::string, std::string>> readAll() override {
    failIfLocked();
    co_return s_.persisted;
  }
  platform::Task<Availability> probe() override { co_return s_.locked ? Availability::locked : Availability::open; }

 private:
  void failIfLocked() {
    if (s_.locked) throw SecretBackendError(SecretBackendError::Kind::Locked, "Cannot unlock collection");
  }
  KeyringState& s_;
};

// One run of the program: its own secure store over the shared keyring.
struct AppRun {
  explicit AppRun(KeyringState& k) : storage(std::make_unique<FakeKeyring>(k)), keys(makeSecureStorageKeySource(&storage)) {}
  std::shared_ptr<ChatLocalCrypto> sealer() { return blockOn(ChatLocalCrypto::load(*keys)); }
  AppSecureStorage storage;
  std::shared_ptr<SealingKeySource> keys;
};

class LocalDbTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_{"vantrel_localdb_"};
  LogCapture log_;
};

// Closing the store leaves the note that spares the next start reading every page of the file.
TEST_F(LocalDbTest, ClosedStoreLetsTheNextOpenSkipTheWholeCheck) {
  const std::string file = (dir_.path() / "vantrel.db").string();
  {
    LocalDb db(dir_.path().string());
    blockOn(db.init());
    ASSERT_TRUE(db.isOpen());
    blockOn(db.enqueueOutbox("c1", "t1", json::object()));
  }
  ASSERT_TRUE(std::filesystem::exists(file + ".closed"));
  auto reopened = openLocalDbFile(file);
  EXPECT_FALSE(reopened.checkedWholeFile);
  EXPECT_FALSE(reopened.movedAsideTo);
}

TEST_F(LocalDbTest, ClosedStoreGivesEmptyResultsAndDropsWrites) {
  LocalDb db(dir_.path().string());
  EXPECT_FALSE(db.isOpen());
  blockOn(db.enqueueOutbox("c1", "t1", json::object()));
  EXPECT_EQ(blockOn(db.outboxCount()), 0);
  EXPECT_TRUE(blockOn(db.loadMessages("c1", 50)).empty());
  EXPECT_EQ(blockOn(db.loadJournalProfile()), std::nullopt) << "none, not the empty profile";
  EXPECT_EQ(blockOn(db.purgeUnreadableSealedRows()), 0);

  // A directory that cannot hold the file: init reports and the store stays closed.
  testsupport::writeFile(dir_.path() / "blocker", "x");
  LocalDb broken((dir_.path() / "blocker").string());
  blockOn(broken.init());
  EXPECT_FALSE(broken.isOpen());
  EXPECT_TRUE(log_.contains("LocalDb unavailable: "));
  blockOn(broken.saveDraft("c1", "text"));
  EXPECT_EQ(blockOn(broken.loadDraft("c1")), std::nullopt);
}

TEST_F(LocalDbTest, OperationsRoundTripAndOneFileIsOneConnection) {
  LocalDb a(dir_.path().string());
  LocalDb b(dir_.path().string());
  // Two first callers at once: both end up on the one connection.
  auto ia = a.init();
  auto ib = b.init();
  blockOn(std::move(ia));
  blockOn(std::move(ib));
  blockOn(a.init());  // once open, init is a no-op
  ASSERT_TRUE(b.isOpen());
  ASSERT_TRUE(a.isOpen());

  blockOn(a.upsertMessages({messageRow("m1", "c1", 1), messageRow("m2", "c1", 2)}));
  auto page = blockOn(b.loadMessages("c1", 50));
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0]["id"], "m2");
  EXPECT_TRUE(blockOn(b.hasMessageId("m1")));

  blockOn(a.enqueueOutbox("c1", "t1", json{{"text", "x"}}, std::string("offline")));
  blockOn(a.bumpOutboxAttempt("t1", "timeout"));
  auto outbox = blockOn(b.loadOutbox());
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_EQ(outbox[0].attempts, 1);
  EXPECT_EQ(outbox[0].lastError, "timeout");

  blockOn(a.saveVetraneCache("pets", json{{"n", 1}}));
  blockOn(a.savePreUpdateRelease(7, "2.8.1 (7)", "linux"));
  blockOn(a.clear());
  EXPECT_EQ(blockOn(b.outboxCount()), 0);
  EXPECT_FALSE(blockOn(b.loadVetraneCache("pets")).has_value()) << "pet health goes with the reset";
  EXPECT_EQ(blockOn(b.loadPreUpdateRelease("linux")), std::nullopt);
  blockOn(a.vacuum());
  EXPECT_FALSE(log_.contains("failed"));
}

// "Compact database" on a real file: the figure the storage page shows for the database (the
// file with its write-ahead log and index) never grows from a compaction, however often it runs,
// and shrinks once rows were deleted.
TEST_F(LocalDbTest, CompactingNeverGrowsTheDatabaseAndShrinksItAfterDeletions) {
  LocalDb db(dir_.path().string());
  blockOn(db.init());
  ASSERT_TRUE(db.isOpen());
  const std::string padding(400, 'x');
  for (const char* conv : {"c1", "c2"}) {
    std::vector<json> rows;
    for (int i = 0; i < 1000; ++i) rows.push_back(messageRow(std::string(conv) + "_" + std::to_string(i), conv, i, padding));
    blockOn(db.upsertMessages(std::move(rows)));
  }
  StorageDirectories dirs;
  dirs.support = dir_.path();
  auto figure = [&] { return StorageService::measureNow(dirs).bytesOf(StorageCategory::localDatabase); };
  std::int64_t last = figure();
  ASSERT_GT(last, 800 * 1024) << "the rows are on disk";
  for (int i = 1; i <= 3; ++i) {
    blockOn(db.vacuum());
    const std::int64_t now = figure();
    EXPECT_LE(now, last) << "compaction " << i << ": " << formatByteSize(last) << " -> " << formatByteSize(now);
    last = now;
  }
  blockOn(db.purgeConversation("c1"));
  const std::int64_t afterDelete = figure();
  blockOn(db.vacuum());
  const std::int64_t compacted = figure();
  EXPECT_LT(compacted, afterDelete);
  EXPECT_LT(compacted, last * 3 / 4) << "half of the rows are gone: " << formatByteSize(compacted);
  EXPECT_EQ(blockOn(db.loadMessages("c2", 2000)).size(), 1000u) << "the kept rows survive the compactions";
  EXPECT_FALSE(log_.contains("failed"));
}

// The staged file of a queued picture is named after its row: a sign-out that holds the row keeps
// its file, the others go.
TEST_F(LocalDbTest, ASignOutKeepsOnlyTheStagedMediaOfHeldRows) {
  testsupport::ScopedHome home;
  LocalDb db(dir_.path().string());
  blockOn(db.init());
  const std::filesystem::path staging = LocalDb::outboxStagingDirectory();
  std::filesystem::create_directories(staging);
  testsupport::writeFile(staging / "temp_1.jpg", "held");
  testsupport::writeFile(staging / "temp_2.png", "left over");
  blockOn(db.enqueueOutbox("c1", "temp_1", json{{"localPath", (staging / "temp_1.jpg").string()}}));
  blockOn(db.clearForSignOut(std::string("alice")));
  EXPECT_TRUE(std::filesystem::exists(staging / "temp_1.jpg"));
  EXPECT_FALSE(std::filesystem::exists(staging / "temp_2.png"));
  EXPECT_EQ(blockOn(db.outboxCount()), 0);

  blockOn(db.clearForSignOut(std::nullopt));  // another account's sign-out
  EXPECT_TRUE(std::filesystem::exists(staging / "temp_1.jpg"));
  EXPECT_EQ(blockOn(db.releaseHeldOutbox("alice")), 1);
  EXPECT_EQ(blockOn(db.loadOutbox()).at(0).id, "temp_1");
  blockOn(db.clearForSignOut(std::nullopt));  // alice's own sign-out: nothing is held any more
  EXPECT_FALSE(std::filesystem::exists(staging));
  EXPECT_FALSE(log_.contains("failed"));
}

TEST_F(LocalDbTest, MessageRecordsGoInAndComeBackAsMessages) {
  LocalDb db(dir_.path().string());
  blockOn(db.init());
  json row = messageRow("m1", "c1", 5, "hello");
  row["reactions"] = json::array({json{{"userId", "u2"}, {"emoji", "\u2764\ufe0f"}}});
  Message m = Message::fromJson(row);
  blockOn(db.upsertMessageRecords({m}));
  // A row that is JSON but not a valid message is left out of the records.
  blockOn(db.upsertMessages({json{{"id", "bad"}, {"conversationId", "c1"}, {"createdAt", "2024-05-01T00:00:00Z"}}}));
  auto back = blockOn(db.loadMessageRecords("c1", 10));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].id, "m1");
  EXPECT_EQ(back[0].text, "hello");
  EXPECT_EQ(back[0].createdAt, m.createdAt);
  EXPECT_EQ(back[0].reactions.size(), 1u);
  EXPECT_TRUE(log_.contains("left out 1 unparsable row(s)"));
}

TEST_F(LocalDbTest, SealingKeyIsCreatedOnceAndReusedAcrossRuns) {
  KeyringState keyring;
  std::shared_ptr<ChatLocalCrypto> first;
  {
    AppRun run(keyring);
    first = run.sealer();
  }
  ASSERT_EQ(keyring.persisted.count(ChatLocalCrypto::kKeyName), 1u);
  EXPECT_FALSE(first->keyIsProvisional());
  AppRun again(keyring);
  auto second = again.sealer();
  EXPECT_EQ(second->tryOpenNow(first->sealNow("x")), "x");
  EXPECT_EQ(blockOn(second->tryOpen(blockOn(first->seal("y")))), "y");

  ChatLocalCrypto::resetProcessInstanceForTesting();
  ChatLocalCrypto::setProcessKeySource(again.keys);
  auto p1 = blockOn(ChatLocalCrypto::ensureReady());
  auto p2 = blockOn(ChatLocalCrypto::ensureReady());
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(ChatLocalCrypto::current(), p1);
  EXPECT_EQ(p1->tryOpenNow(first->sealNow("z")), "z");
  ChatLocalCrypto::resetProcessInstanceForTesting();
  ChatLocalCrypto::setProcessKeySource(nullptr);
}

// A read of the key that fails is no answer that the key is absent: no new key replaces the
// stored one, and the run's key is provisional.
TEST_F(LocalDbTest, AFailedKeyReadNeverReplacesTheStoredKey) {
  KeyringState keyring;
  { AppRun(keyring).sealer(); }
  const auto stored = keyring.persisted.at(ChatLocalCrypto::kKeyName);
  keyring.lookupsFail = true;
  AppRun run(keyring);
  EXPECT_TRUE(run.sealer()->keyIsProvisional());
  EXPECT_EQ(keyring.persisted.at(ChatLocalCrypto::kKeyName), stored);
}

// The run after the keyring came up locked: the store hands out a key of that run only, never
// stored. The purge 8 s after start takes nothing, and what that run queues is sent later.
TEST_F(LocalDbTest, LockedKeyringRunKeepsUnsentWork) {
  KeyringState keyring;
  {
    AppRun run(keyring);
    LocalDb db(dir_.path().string());
    db.attachSealer(run.sealer());
    blockOn(db.init());
    blockOn(db.upsertMessages({messageRow("m1", "c1", 1)}));
    blockOn(db.enqueueOutbox("c1", "t1", json{{"text", "unsent"}}));
    blockOn(db.saveDraft("c1", "half written"));
  }
  keyring.locked = true;
  {
    AppRun run(keyring);
    LocalDb db(dir_.path().string());
    auto provisional = run.sealer();
    ASSERT_TRUE(run.storage.isMemoryOnly());
    ASSERT_TRUE(provisional->keyIsProvisional());
    db.attachSealer(provisional);
    blockOn(db.init());
    EXPECT_EQ(blockOn(db.purgeUnreadableSealedRows()), 0) << "the real key comes back";
    EXPECT_EQ(blockOn(db.loadDraft("c1")), std::nullopt);
    EXPECT_TRUE(blockOn(db.loadOutbox()).empty());
    EXPECT_EQ(blockOn(db.outboxCount()), 1);
    EXPECT_TRUE(blockOn(db.enqueueOutbox("c1", "t2", json{{"text", "queued while locked"}})));
    EXPECT_EQ(blockOn(run.storage.read(ChatLocalCrypto::kKeyName)), std::nullopt) << "no key made for good";
  }
  keyring.locked = false;
  {
    AppRun run(keyring);
    LocalDb db(dir_.path().string());
    db.attachSealer(run.sealer());
    blockOn(db.init());
    EXPECT_EQ(blockOn(db.purgeUnreadableSealedRows()), 0);
    auto outbox = blockOn(db.loadOutbox());
    ASSERT_EQ(outbox.size(), 2u);
    EXPECT_EQ(outbox[0].payload["text"], "unsent");
    EXPECT_EQ(outbox[1].payload["text"], "queued while locked");
    EXPECT_EQ(blockOn(db.loadDraft("c1"))->text, "half written");
  }
}

// Journal edits not yet pushed are the user's unsent work too: a run on a locked keyring keeps
// them readable for the run that has the real key, which pushes them; what that run merely pulled
// is fetched again.
TEST_F(LocalDbTest, LockedKeyringRunKeepsJournalEditsNotYetPushed) {
  KeyringState keyring;
  auto note = [](std::string id, std::string title, bool dirty) {
    return JournalItemRow{.localId = std::move(id), .kind = "note", .title = std::move(title), .body = "secret body",
                          .updatedAtMs = 5, .dirty = dirty};
  };
  auto raw = [&](const std::string& sql) {
    SqliteDatabase file((dir_.path() / "vantrel.db").string(), SqliteDatabase::Mode::ReadOnly);
    auto st = file.prepareUncached(sql);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
  };
  const std::string journalTexts =
      "SELECT body FROM journal_items UNION ALL SELECT localPath || fileName || mimeType FROM journal_attachments"
      " UNION ALL SELECT phone || address FROM journal_profile";
  {
    AppRun run(keyring);
    LocalDb db(dir_.path().string());
    db.attachSealer(run.sealer());
    blockOn(db.init());
    blockOn(db.saveJournalItem(note("pushed", "Pushed before", false)));
  }
  keyring.locked = true;
  {
    AppRun run(keyring);
    LocalDb db(dir_.path().string());
    auto provisional = run.sealer();
    ASSERT_TRUE(provisional->keyIsProvisional());
    db.attachSealer(provisional);
    blockOn(db.init());
    EXPECT_EQ(blockOn(db.purgeUnreadableSealedRows()), 0);
    blockOn(db.saveJournalItem(note("written", "Written while locked", true)));
    blockOn(db.saveJournalItem(note("pulled", "Pulled while locked", false)));
    blockOn(db.saveJournalAttachment(JournalAttachmentRow{.localId = "att", .itemLocalId = "written",
                                                          .localPath = "/tmp/a.pdf", .fileName = "a.pdf",
                                                          .mimeType = "application/pdf", .dirty = true}));
    blockOn(db.saveJournalProfile(JournalProfileRow{.phone = "+36 1 234", .address = "Fo utca 1", .dirty = true}));
    blockOn(db.setJournalSyncMeta("journal_sync_seq", "7"));
    ASSERT_EQ(blockOn(db.loadDirtyJournalItems()).size(), 1u);
  }
  keyring.locked = false;
  AppRun run(keyring);
  LocalDb db(dir_.path().string());
  db.attachSealer(run.sealer());
  blockOn(db.init());
  EXPECT_EQ(blockOn(db.purgeUnreadableSealedRows()), 1) << "only the row pulled under the provisional key";
  for (const auto& v : raw(journalTexts)) EXPECT_EQ(v.rfind("vnxenc1:", 0), 0u) << "sealed once the key is back: " << v;
  const auto dirty = blockOn(db.loadDirtyJournalItems());
  ASSERT_EQ(dirty.size(), 1u);
  EXPECT_EQ(dirty[0].title, "Written while locked");
  EXPECT_EQ(dirty[0].body, "secret body");
  const auto attachments = blockOn(db.loadDirtyJournalAttachments());
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].fileName, "a.pdf");
  EXPECT_EQ(attachments[0].mimeType, "application/pdf");
  const auto profile = blockOn(db.loadJournalProfile());
  ASSERT_TRUE(profile && profile->dirty);
  EXPECT_EQ(profile->phone, "+36 1 234");
  EXPECT_EQ(profile->address, "Fo utca 1");
  EXPECT_EQ(blockOn(db.loadJournalItem("pushed"))->title, "Pushed before");
  EXPECT_EQ(blockOn(db.journalSyncMeta("journal_sync_seq")), std::nullopt) << "the pull starts again";
}

// A batch's rows are freed on a thread of their own after the write: a read posted right behind
// it sees the whole batch, and a store closed with a batch still queued writes that batch before
// its rows are freed (the sanitizers of the test build catch rows used after their freeing).
TEST_F(LocalDbTest, BatchRowsFreedAfterTheirWriteAreNeverUsedAfter) {
  auto sealer = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  auto batch = [](int from, int n) {
    std::vector<json> rows;
    for (int i = from; i < from + n; ++i) rows.push_back(messageRow("m" + std::to_string(i), "c1", i % 1440, "text " + std::to_string(i)));
    return rows;
  };
  {
    LocalDb db(dir_.path().string());
    db.attachSealer(sealer);
    blockOn(db.init());
    auto written = db.upsertMessages(batch(0, 3000));
    auto page = db.loadMessages("c1", 10000);
    blockOn(std::move(written));
    EXPECT_EQ(blockOn(std::move(page)).size(), 3000u);
    db.upsertMessages(batch(3000, 3000)).detach();  // still queued when the store goes
  }
  LocalDb db(dir_.path().string());
  db.attachSealer(sealer);
  blockOn(db.init());
  auto all = blockOn(db.loadMessages("c1", 10000));
  ASSERT_EQ(all.size(), 6000u);
  std::set<std::string> seen;
  for (const auto& row : all) {
    const std::string id = row["id"];
    EXPECT_EQ(row["text"], "text " + id.substr(1));
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 6000u);
  blockOn(db.drain());
  EXPECT_FALSE(log_.contains("failed"));
}

// A process that exits while a sealed batch is still being written: the batch completes, the exit
// is clean (before, the worker went on under OpenSSL's exit cleanup, crashed and lost it) and the
// file is closed.
TEST_F(LocalDbTest, ExitWaitsForTheWritesAlreadyPosted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child is a fresh run of this test with a fixture of its own: the folder is named after
  // the parent's process id, which both sides know.
  auto folderOf = [this](pid_t parent) { return dir_.path().parent_path() / ("vantrel_localdb_exit_" + std::to_string(parent)); };
  const auto folder = folderOf(getpid());
  std::filesystem::remove_all(folder);
  const int rows = 30000;
  EXPECT_EXIT(
      {
        KeyringState keyring;
        AppRun run(keyring);
        std::filesystem::create_directories(folderOf(getppid()));
        auto* db = new LocalDb(folderOf(getppid()).string());  // as in the app, alive until the process ends
        db->attachSealer(run.sealer());
        blockOn(db->init());
        std::vector<json> batch;
        for (int i = 0; i < rows; ++i) batch.push_back(messageRow("m" + std::to_string(i), "c1", i, "sealed text"));
        db->upsertMessages(std::move(batch)).detach();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The exit closed the file: its write-ahead log was folded in and removed, so the next open has
  // none of the 30,000 rows to read back from it first.
  EXPECT_TRUE(std::filesystem::exists(folder / "vantrel.db"));
  EXPECT_FALSE(std::filesystem::exists(folder / "vantrel.db-wal"));
  {
    LocalDb db(folder.string());
    blockOn(db.init());
    EXPECT_TRUE(blockOn(db.hasMessageId("m0")));
    EXPECT_TRUE(blockOn(db.hasMessageId("m" + std::to_string(rows - 1))));
  }
  std::filesystem::remove_all(folder);
}

// Cached chats and unsent messages are the user's alone, also when an older build left the
// folder and the file readable by everyone.
TEST_F(LocalDbTest, TheFolderAndTheFilesAreTheUsersOnly) {
  namespace fs = std::filesystem;
  const fs::path folder = dir_.path() / "support";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  { std::ofstream(folder / "vantrel.db"); }
  fs::permissions(folder / "vantrel.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
  LocalDb db(folder.string());
  blockOn(db.init());
  ASSERT_TRUE(db.isOpen());
  ASSERT_TRUE(blockOn(db.enqueueOutbox("c1", "t1", json{{"text", "private"}})));
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  for (const char* name : {"vantrel.db", "vantrel.db-wal", "vantrel.db-shm"}) {
    ASSERT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(fs::status(folder / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
  }

  // A new store is created private from the start.
  const fs::path fresh = dir_.path() / "fresh";
  LocalDb created(fresh.string());
  blockOn(created.init());
  ASSERT_TRUE(blockOn(created.enqueueOutbox("c1", "t1", json{{"text", "private"}})));
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_all);
  for (const char* name : {"vantrel.db", "vantrel.db-wal", "vantrel.db-shm"})
    EXPECT_EQ(fs::status(fresh / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
}

// The content key lives under the entry it shares with the journal; an installation that sealed
// under the former entry keeps its key, copied over, and the former entry stays as it was.
TEST_F(LocalDbTest, SealingKeyIsReadFromTheSharedEntryFirstThenFromTheFormerOne) {
  const std::string legacyKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
  const std::string sharedKey = "HxscGxoZGBcWFRQTEhEQDw4NDAsKCQgHBgUEAwIBAAA=";
  struct Case {
    const char* name;
    std::optional<std::string> shared, legacy;
    std::optional<std::string> keyOfRun;  // none: a new key
  } cases[] = {
      {"neither", std::nullopt, std::nullopt, std::nullopt},
      {"former only", std::nullopt, legacyKey, legacyKey},
      {"both", sharedKey, legacyKey, sharedKey},
      {"shared only", sharedKey, std::nullopt, sharedKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyringState keyring;
    if (c.shared) keyring.persisted[ChatLocalCrypto::kKeyName] = *c.shared;
    if (c.legacy) keyring.persisted[ChatLocalCrypto::kLegacyKeyName] = *c.legacy;
    AppRun run(keyring);
    auto sealer = run.sealer();
    EXPECT_FALSE(sealer->keyIsProvisional());
    ASSERT_EQ(keyring.persisted.count(ChatLocalCrypto::kKeyName), 1u);
    const std::string stored = keyring.persisted.at(ChatLocalCrypto::kKeyName);
    EXPECT_EQ(stored.size(), 44u);
    if (c.keyOfRun) {
      EXPECT_EQ(stored, *c.keyOfRun);
    }
    EXPECT_EQ(keyring.persisted.count(ChatLocalCrypto::kLegacyKeyName) ? std::optional(keyring.persisted.at(ChatLocalCrypto::kLegacyKeyName)) : std::nullopt,
              c.legacy)
        << "the former entry is never written";
    // What this run seals, the next run opens.
    AppRun next(keyring);
    EXPECT_EQ(next.sealer()->tryOpenNow(sealer->sealNow("same key")), "same key");
  }
}

// The journal replaces the shared entry when it settles its key with the server and deletes it
// when the identity changes; what the sealer sealed before must still open in the next run.
TEST_F(LocalDbTest, TheSealerKeepsItsKeyWhenTheSharedEntryIsReplacedOrDeleted) {
  const std::string sharedKey = "HxscGxoZGBcWFRQTEhEQDw4NDAsKCQgHBgUEAwIBAAA=";
  const std::string journalKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
  KeyringState keyring;
  keyring.persisted[ChatLocalCrypto::kKeyName] = sharedKey;  // sealed before the key was pinned
  std::string sealed;
  {
    AppRun run(keyring);
    sealed = run.sealer()->sealNow("unsent");
  }
  EXPECT_EQ(keyring.persisted.at(ChatLocalCrypto::kPinnedKeyName), sharedKey);
  keyring.persisted[ChatLocalCrypto::kKeyName] = journalKey;
  {
    AppRun run(keyring);
    EXPECT_EQ(run.sealer()->tryOpenNow(sealed), "unsent") << "after the journal replaced the entry";
  }
  keyring.persisted.erase(ChatLocalCrypto::kKeyName);
  {
    AppRun run(keyring);
    EXPECT_EQ(run.sealer()->tryOpenNow(sealed), "unsent") << "after the identity changed";
  }
}

TEST_F(LocalDbTest, ASealedPrefixWithoutANonceIsNoSealedValue) {
  auto sealer = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  for (const std::string text : {"vnxenc1::AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", "vnxenc1::", "vnxenc1:"})
    EXPECT_EQ(sealer->tryOpenNow(text), text);
}

// While the keyring is locked, the run's key is provisional and unsent work is written in
// clear. As soon as the keyring answers again, the stored key takes over and those rows are
// sealed, within the same run; what waited to be sent is flushed.
TEST_F(LocalDbTest, UnsentWorkKeptInClearWhileLockedIsSealedAsSoonAsTheKeyringAnswers) {
  KeyringState keyring;
  {
    AppRun first(keyring);
    LocalDb db(dir_.path().string());
    db.attachSealer(first.sealer());
    blockOn(db.init());
    blockOn(db.enqueueOutbox("c1", "t1", json{{"text", "before the lock"}}));
  }
  keyring.locked = true;
  AppRun run(keyring);
  ChatLocalCrypto::resetProcessInstanceForTesting();
  ChatLocalCrypto::setProcessKeySource(run.keys);
  auto provisional = blockOn(ChatLocalCrypto::ensureReady());
  ASSERT_TRUE(provisional->keyIsProvisional());
  auto db = std::make_shared<LocalDb>(dir_.path().string());
  db->attachSealer(provisional);
  blockOn(db->init());
  blockOn(db->saveDraft("c1", "half written"));
  ASSERT_TRUE(blockOn(db->enqueueOutbox("c1", "t2", json{{"text", "while locked"}})));

  auto raw = [&](const std::string& sql) {
    SqliteDatabase file(db->path(), SqliteDatabase::Mode::ReadOnly);
    auto st = file.prepareUncached(sql);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
  };
  EXPECT_EQ(raw("SELECT text FROM drafts"), std::vector<std::string>{"half written"}) << "kept, in clear";
  EXPECT_EQ(raw("SELECT payloadJson FROM outbox WHERE id = 't2'").at(0).rfind("vnxenc1:", 0), std::string::npos);

  int flushes = 0;
  {
    platform::state::ProviderContainer container;
    setInput(container, sessionEnvironmentProvider,
             SessionEnvironment{.storage = &run.storage,
                                .startOnBuild = false,
                                .bindInputs = false,
                                .flushOutbox = [&flushes]() -> platform::Task<void> {
                                  ++flushes;
                                  co_return;
                                }});
    setInput(container, localDbInputProvider, db);
    auto& watch = platform::state::notifierOf(container, keyringWatchProvider);
    EXPECT_TRUE(container.read(keyringWatchProvider).locked);
    EXPECT_FALSE(blockOn(watch.recheck())) << "still locked";
    EXPECT_EQ(flushes, 0);

    keyring.locked = false;
    EXPECT_TRUE(blockOn(watch.recheck()));
    EXPECT_FALSE(container.read(keyringWatchProvider).locked);
    EXPECT_EQ(flushes, 1);
  }
  auto stored = ChatLocalCrypto::current();
  ASSERT_NE(stored, provisional);
  EXPECT_FALSE(stored->keyIsProvisional());
  for (const auto& v : raw("SELECT text FROM drafts UNION ALL SELECT payloadJson FROM outbox"))
    EXPECT_EQ(v.rfind("vnxenc1:", 0), 0u) << "sealed at once: " << v;
  EXPECT_EQ(blockOn(db->loadDraft("c1"))->text, "half written");
  auto outbox = blockOn(db->loadOutbox());
  ASSERT_EQ(outbox.size(), 2u);
  EXPECT_EQ(outbox[0].payload["text"], "before the lock");
  EXPECT_EQ(outbox[1].payload["text"], "while locked");
  // The next run, with the keyring open, reads the same rows under the same key.
  AppRun next(keyring);
  EXPECT_EQ(next.sealer()->tryOpenNow(stored->sealNow("x")), "x");
  ChatLocalCrypto::resetProcessInstanceForTesting();
  ChatLocalCrypto::setProcessKeySource(nullptr);
}

}  // namespace
}  // namespace vantrel
