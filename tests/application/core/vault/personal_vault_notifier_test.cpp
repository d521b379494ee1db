// The vault against the development server: two devices of one account, each with its own
// keyring entries, SQLite file and private folder.
#include "application/core/vault/personal_vault_notifier.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>

#include "application/core/common/base64.h"
#include "application/core/errors/app_errors.h"
#include "platform/async/clock.h"
#include "platform/http/client.h"
#include "application/core/network/network_reachability.h"
#include "application/core/vault/journal_vault_key_port.h"
#include "application/core/vault/personal_vault_crypto.h"
#include "application/core/vault/personal_vault_repository.h"
#include "application/core/vault/vault_upload_pending_store.h"
#include "application/services/upload/media_upload_queue.h"
#include "support/test_keyring.h"
#include "tests/application/core/vault/vault_server_fixture.h"

namespace fs = std::filesystem;
using namespace vantrel;
using nlohmann::json;
using testsupport::VaultDevice;

namespace {

using namespace vaulttest;

TEST_F(VaultServerTest, TwoDevicesShareTheVault) {
  auto& a = device(a_, "A");
  EXPECT_FALSE(a.run(a.vault().hasLocalSetup()));
  EXPECT_FALSE(a.run(a.vault().vaultExistsOnServer()));
  EXPECT_FALSE(a.run(a.vault().unlockWithPin(kPin)));  // no vault anywhere
  a.run(a.vault().setupVault(kPin));
  ASSERT_TRUE(a.unlocked());
  const json config = serverState()["config"];
  for (const char* k : {"pinSalt", "pinHash", "wrappedCiphertext", "wrappedNonce"}) EXPECT_TRUE(config[k].is_string()) << k;
  EXPECT_EQ(a.run(a.store().read(kVaultWrappedCtKey)), config["wrappedCiphertext"].get<std::string>());

  const fs::path photo = file("photo.jpg", 300 * 1024), video = file("clip.mp4", 30 * 1024 * 1024),
                 pdf = file("notes.pdf", 40 * 1024);
  upload(a, photo, "image");
  const auto v = upload(a, video, "video");
  upload(a, pdf, "image", nullptr, std::string("application/pdf"));
  EXPECT_EQ(liveServerItems(), 3);
  EXPECT_EQ(a.view().visibleItems().size(), 3u);
  EXPECT_FALSE(requests("POST", "/api/media/upload-sessions").empty()) << "the video went up resumable";
  // The uploader keeps no plain copy outside its private folder, and none after locking.
  a.session().lock();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(fs::is_empty(a.vaultDir() / "personal_vault_view"));

  auto& b = device(b_, "B");
  b.connectSocket();
  EXPECT_FALSE(b.run(b.vault().hasLocalSetup()));
  EXPECT_TRUE(b.run(b.vault().vaultExistsOnServer()));
  EXPECT_FALSE(b.run(b.vault().unlockWithPin("000000")));
  EXPECT_FALSE(b.unlocked());
  EXPECT_TRUE(b.run(b.vault().hasLocalSetup())) << "the server's verifier is kept from the first try";
  ASSERT_TRUE(b.run(b.vault().unlockWithPin(kPin)));
  ASSERT_EQ(b.view().visibleItems().size(), 3u);
  std::optional<PersonalVaultItem> got;
  for (const auto& i : b.view().visibleItems())
    if (i.meta.name == "clip.mp4") got = i;
  ASSERT_TRUE(got);
  EXPECT_EQ(got->meta.size, 30 * 1024 * 1024);
  EXPECT_EQ(got->blobUrl, v.blobUrl);
  const std::string copy = b.run(b.vault().materializeItem(*got));
  EXPECT_EQ(sha256Of(copy), sha256Of(video));
  EXPECT_TRUE(fs::path(copy).string().rfind(b.vaultDir().string(), 0) == 0) << copy;
  for (const auto& i : b.view().visibleItems())
    if (i.meta.name == "notes.pdf") { EXPECT_EQ(sha256Of(b.run(b.vault().materializeItem(i))), sha256Of(pdf)); }

  // Signing out on B (its session scope ends) leaves no decrypted copy there.
  const fs::path bView = b.vaultDir() / "personal_vault_view";
  EXPECT_FALSE(fs::is_empty(bView));
  b.restart();
  EXPECT_TRUE(fs::is_empty(bView));
  b.connectSocket();
  ASSERT_TRUE(b.run(b.vault().unlockWithPin(kPin)));

  // A's next upload reaches B by the change event (400 ms after it).
  ASSERT_TRUE(a.run(a.vault().unlockWithPin(kPin)));
  upload(a, file("later.jpg", 1000), "image");
  b.use();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return b.view().visibleItems().size() == 4; }, std::chrono::seconds(20)));
}

TEST_F(VaultServerTest, UploadRoadByTheSizeThresholdAndProgressSteps) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  struct Case {
    size_t size;
    bool resumable;
  };
  for (const Case& c : {Case{12582911, false}, Case{12582912, true}}) {
    SCOPED_TRACE(c.size);
    server_->call("POST", "/api/dev/reset-log");
    std::vector<double> progress;
    const auto item = upload(a, file("f" + std::to_string(c.size), c.size), "image", &progress);
    EXPECT_EQ(requests("POST", "/api/media/upload-sessions").size(), c.resumable ? 1u : 0u);
    EXPECT_EQ(requests("POST", "/api/personal-vault/upload").size(), c.resumable ? 0u : 1u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), c.resumable ? 0.02 : 0.05);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_NE(std::find(progress.begin(), progress.end(), 0.9), progress.end());
    if (c.resumable) { EXPECT_NE(std::find(progress.begin(), progress.end(), 0.08), progress.end()); }
    bool registered = false;
    for (const auto& r : a.view().visibleItems()) registered = registered || (r.blobUrl == item.blobUrl && !r.dirty);
    EXPECT_TRUE(registered);
  }
  EXPECT_TRUE(platform::blockOn(VaultUploadPendingStore::loadAll()).empty());
  // An empty file is refused rather than stored as an item no device can open.
  const fs::path empty = dir_->path() / "empty.jpg";
  testsupport::writeFile(empty, "");
  const int before = liveServerItems();
  const std::string emptyId = a.vault().beginVaultFileUpload(std::nullopt, empty.string(), "image");
  try {
    a.run(a.vault().uploadEncryptedFile(empty.string(), {}, std::nullopt, emptyId, {}, "image"));
    ADD_FAILURE() << "uploaded";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "File is empty");
  }
  a.vault().abandonVaultFileUpload(emptyId);  // what the queue's error handler does
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(platform::blockOn(VaultUploadPendingStore::loadAll()).empty());
  EXPECT_EQ(liveServerItems(), before);
  EXPECT_FALSE(fs::exists(a.vaultDir() / "personal_vault_offline") &&
               !fs::is_empty(a.vaultDir() / "personal_vault_offline"));
}

TEST_F(VaultServerTest, RestartResumesALargeUploadFromItsRecord) {
  installMediaUploadQueuePort();
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  const fs::path big = file("big.mp4", 13 * 1024 * 1024);
  auto& v = a.vault();
  const std::string id = v.beginVaultFileUpload(std::nullopt, big.string(), "image");
  // The process dies while the chunks go up: the first attempt is cancelled once sending began.
  platform::CancellationSource cancel;
  bool cancelled = false;
  try {
    a.run(v.uploadEncryptedFile(big.string(), cancel.token(), std::nullopt, id,
                                [&](double f) {
                                  if (f > 0.1 && !cancelled) {
                                    cancelled = true;
                                    cancel.cancel();
                                  }
                                },
                                "image"));
    ADD_FAILURE() << "the upload finished";
  } catch (const std::exception&) {
  }
  const auto records = platform::blockOn(VaultUploadPendingStore::loadAll());
  ASSERT_EQ(records.size(), 1u);
  ASSERT_TRUE(records[0].blobNonce && records[0].encPath);
  EXPECT_EQ(records[0].phase, VaultUploadPendingPhase::uploading);
  EXPECT_EQ(liveServerItems(), 0);

  a.restart();
  ASSERT_FALSE(a.unlocked());
  ASSERT_TRUE(a.run(a.vault().unlockWithPin(kPin)));  // starts the pending upload again
  ASSERT_TRUE(testsupport::pumpUntil([&] { return liveServerItems() == 1 && a.view().visibleItems().size() == 1; },
                                     std::chrono::seconds(60)));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return platform::blockOn(VaultUploadPendingStore::loadAll()).empty(); }));
  const auto item = a.view().visibleItems().front();
  EXPECT_EQ(item.blobNonce, *records[0].blobNonce) << "the recorded encryption was reused";
  EXPECT_FALSE(fs::exists(*records[0].encPath));
  EXPECT_EQ(sha256Of(a.run(a.vault().materializeItem(item))), sha256Of(big));
  EXPECT_EQ(liveServerItems(), 1);
}

TEST_F(VaultServerTest, SyncPagesBy500ThenTheRestAndCollapsesDuplicates) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  const std::string key = *a.container().read(personalVaultSessionProvider).masterKey;
  const auto meta = PersonalVaultCrypto::encryptJson(PersonalVaultMeta{}.toJson(), key);
  auto seed = [&](int count, std::int64_t at, const std::string& blobUrl = "") {
    json body = {{"count", count}, {"updatedAtMs", at}, {"metaCiphertext", meta.ciphertext}, {"metaNonce", meta.nonce}};
    if (!blobUrl.empty()) body["blobUrl"] = blobUrl;
    return server_->call("POST", "/api/dev/personal-vault/items", body, token_)["ids"];
  };
  // 500 items of one time (the server never splits them), then three later ones.
  seed(500, 1000);
  seed(3, 2000);
  server_->call("POST", "/api/dev/reset-log");
  a.run(a.vault().sync());
  auto pulls = requests("GET", "/api/personal-vault/sync");
  ASSERT_EQ(pulls.size(), 2u);
  EXPECT_EQ(pulls[0]["query"]["sinceMs"], "0");
  EXPECT_EQ(pulls[1]["query"]["sinceMs"], "1000");
  EXPECT_EQ(a.view().visibleItems().size(), 503u);
  EXPECT_FALSE(a.view().syncError);
  // 501 of one time: a page cut at 500 would lose the last one behind the cursor.
  seed(501, 2500);
  a.run(a.vault().sync());
  EXPECT_EQ(a.view().visibleItems().size(), 1004u);

  // Two rows of one blob: the newer stays and the older goes here only; the server keeps both, as
  // a record naming a file's URL (a hostile page's, say) does not make the other one a copy.
  const auto older = seed(1, 3005, "/api/media/files/f_same"), newer = seed(1, 3009, "/api/media/files/f_same");
  // An item whose metadata does not open is skipped and holds the cursor before it.
  server_->call("POST", "/api/dev/personal-vault/items", {{"count", 1}, {"updatedAtMs", 4000}}, token_);
  seed(1, 5000);
  server_->call("POST", "/api/dev/reset-log");
  a.run(a.vault().sync());
  std::set<std::string> ids;
  for (const auto& i : a.view().visibleItems()) ids.insert(i.id);
  EXPECT_TRUE(ids.count(newer[0]));
  EXPECT_FALSE(ids.count(older[0]));
  EXPECT_EQ(ids.size(), 1006u);  // 1004 + the newer duplicate + the item after the skipped one
  const json state = serverState();
  for (const auto& i : state["items"])
    if (i["id"] == older[0] || i["id"] == newer[0]) { EXPECT_FALSE(i.value("deleted", false)) << i["id"]; }
  EXPECT_TRUE(requests("DELETE", "/api/personal-vault/" + older[0].get<std::string>()).empty());
  server_->call("POST", "/api/dev/reset-log");
  a.run(a.vault().sync());
  pulls = requests("GET", "/api/personal-vault/sync");
  ASSERT_FALSE(pulls.empty());
  EXPECT_EQ(pulls[0]["query"]["sinceMs"], "3009") << "the cursor waits before the unreadable item";
}

TEST_F(VaultServerTest, SyncRunsNeverOverlap) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  server_->call("POST", "/api/dev/reset-log");
  auto& v = a.vault();
  std::vector<platform::Task<void>> runs;
  for (int i = 0; i < 4; ++i) runs.push_back(v.sync());
  a.run(platform::whenAll(std::move(runs)));
  EXPECT_EQ(requests("GET", "/api/personal-vault/sync").size(), 2u) << "one run and one rerun";
}

// A burst of change events makes one sync, 400 ms after the last of them.
TEST_F(VaultServerTest, ChangeEventsSyncOnce400msAfterTheLast) {
  using namespace std::chrono_literals;
  auto& a = device(a_, "A");
  a.connectSocket();
  a.run(a.vault().setupVault(kPin));
  auto socket = a.container().read(socketProvider);
  int marker = 0;
  // Every push made before a marker has been handled once the marker arrives.
  auto delivered = [&] {
    bool arrived = false;
    const json m = {{"n", ++marker}};
    auto witness = socket->events("test:marker").listen([&](const json& p) { arrived = arrived || p == m; });
    server_->call("POST", "/api/dev/push", {{"email", "demo1@example.com"}, {"event", "test:marker"}, {"payload", m}});
    return testsupport::pumpUntil([&] { return arrived; }) && testsupport::pumpUntilIdle();
  };
  auto pulls = [&] { return requests("GET", "/api/personal-vault/sync").size(); };
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  ASSERT_TRUE(delivered());
  server_->call("POST", "/api/dev/reset-log");
  for (int i = 0; i < 5; ++i) {
    server_->call("POST", "/api/dev/push",
                  {{"email", "demo1@example.com"}, {"event", "personalvault:changed"}, {"payload", json::object()}});
    ASSERT_TRUE(delivered());
    clock.advance(100ms);
  }
  clock.advance(299ms);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(pulls(), 0u);
  clock.advance(1ms);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return pulls() == 1; }));
  ASSERT_TRUE(testsupport::pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
  clock.advance(1s);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(pulls(), 1u);
  // Locked, an event makes no sync.
  a.session().lock();
  server_->call("POST", "/api/dev/push",
                {{"email", "demo1@example.com"}, {"event", "personalvault:changed"}, {"payload", json::object()}});
  ASSERT_TRUE(delivered());
  clock.advance(1s);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(pulls(), 1u);
}

TEST_F(VaultServerTest, ResetClearsPendingUploadsAndDropsAHeldKey) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  upload(a, file("kept.jpg", 2000), "image");
  const fs::path src = file("pending.mp4", 1000);
  const std::string enc = VaultUploadPendingStore::encPathFor("old");
  testsupport::writeFile(enc, "PVL2 old key");
  platform::blockOn(VaultUploadPendingStore::upsert({"old", src.string(), enc, "bm9uY2U=", "video", "pending.mp4",
                                                     std::nullopt, VaultUploadPendingPhase::uploading, 1}));
  a.session().beginLockHold();  // a transfer is running
  a.run(a.vault().resetVaultForNewSetup());
  EXPECT_TRUE(a.unlocked()) << "the hold keeps the session open";
  EXPECT_FALSE(fs::exists(enc));
  EXPECT_TRUE(platform::blockOn(VaultUploadPendingStore::loadAll()).empty());
  EXPECT_FALSE(a.run(a.vault().hasLocalSetup()));
  EXPECT_TRUE(serverState()["config"].is_null());
  EXPECT_EQ(liveServerItems(), 0);
  // The old key is not used for anything any more.
  const std::string id = a.vault().beginVaultFileUpload(std::nullopt, src.string(), "image");
  try {
    a.run(a.vault().uploadEncryptedFile(src.string(), {}, std::nullopt, id, {}, "image"));
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "Vault locked");
  }
  a.vault().abandonVaultFileUpload(id);
  server_->call("POST", "/api/dev/reset-log");
  a.run(a.vault().sync());
  EXPECT_TRUE(requests("GET", "/api/personal-vault/sync").empty());
  a.session().endLockHold();
  // A new setup works with a new key.
  a.run(a.vault().setupVault("135790"));
  upload(a, file("new.jpg", 2000), "image");
  EXPECT_EQ(liveServerItems(), 1);
}

TEST_F(VaultServerTest, LegacyVaultOpensWithTheJournalKeyAndAFailedMigrationIsRetried) {
  const std::string journalKey = vaultRandomBytes(32);
  int asked = 0;
  setJournalVaultKeyPort([&](platform::state::ProviderContainer&) {
    ++asked;
    return platform::readyTask(journalKey);
  });
  // A vault from before the wrap: its verifier only.
  const std::string salt = vaultRandomBytes(16);
  const std::string hash = platform::blockOn(PersonalVaultCrypto::hashPin(kPin, salt));
  auto b64 = [](const std::string& s) { return base64Encode(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  server_->call("POST", "/api/dev/personal-vault/config", {{"config", {{"pinSalt", b64(salt)}, {"pinHash", b64(hash)}}}},
                token_);
  // The PUT fails at the unlock and at the unlock's own sync.
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "PUT"}, {"path", "/api/personal-vault/vault"}, {"status", 503}, {"body", "{}"}, {"times", 2}});
  auto& a = device(a_, "A");
  ASSERT_TRUE(a.run(a.vault().unlockWithPin(kPin))) << "the failed PUT does not fail the unlock";
  EXPECT_EQ(*a.container().read(personalVaultSessionProvider).masterKey, journalKey);
  EXPECT_FALSE(serverState()["config"].contains("wrappedCiphertext"));
  EXPECT_FALSE(a.view().syncError) << "the sync itself went through";
  a.run(a.vault().sync());
  ASSERT_TRUE(serverState()["config"]["wrappedCiphertext"].is_string());

  // From now on every device unwraps the same key, whatever the journal key does.
  setJournalVaultKeyPort(std::nullopt);
  auto& b = device(b_, "B");
  ASSERT_TRUE(b.run(b.vault().unlockWithPin(kPin)));
  EXPECT_EQ(*b.container().read(personalVaultSessionProvider).masterKey, journalKey);
  EXPECT_EQ(asked, 1);
}

TEST_F(VaultServerTest, UnlocksOfflineFromTheDevicesOwnCopy) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  upload(a, file("x.jpg", 3000), "image");
  a.session().lock();
  // No network: the server does not answer, and the application counts as offline.
  setInput(a.container(), sessionOfflineFlagProvider, true);
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "GET"}, {"path", "/api/personal-vault/vault"}, {"status", 503}, {"body", "{}"}, {"times", 3}});
  server_->call("POST", "/api/dev/reset-log");
  EXPECT_FALSE(a.run(a.vault().unlockWithPin("111111")));
  ASSERT_TRUE(a.run(a.vault().unlockWithPin(kPin)));
  EXPECT_EQ(a.view().visibleItems().size(), 1u);
  EXPECT_TRUE(requests("GET", "/api/personal-vault/sync").empty()) << "no sync while offline";
  // Online again, a server failure other than 404 fails the unlock.
  a.session().lock();
  setInput(a.container(), sessionOfflineFlagProvider, false);
  EXPECT_ANY_THROW(a.run(a.vault().unlockWithPin(kPin)));
  EXPECT_FALSE(a.unlocked());
}

// Server values that name files and hosts: a hostile id stays inside the private folder, and the
// bearer goes to the server's own origin only.
TEST_F(VaultServerTest, DownloadsKeepTheBearerAtHomeAndNamesInsideTheFolder) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  const auto item = upload(a, file("p.jpg", 4000), "image");
  a.session().lock();
  ASSERT_TRUE(a.run(a.vault().unlockWithPin(kPin)));  // the seeded copies went with the lock
  PersonalVaultItem hostile = a.view().visibleItems().front();
  hostile.id = "../../../escape";
  const fs::path copy = a.run(a.vault().materializeItem(hostile));
  EXPECT_EQ(fs::weakly_canonical(copy).parent_path(), fs::weakly_canonical(a.vaultDir() / "personal_vault_view"));
  EXPECT_EQ(sha256Of(copy), sha256Of(dir_->path() / "p.jpg"));
  // A blob address with dot segments would be resolved to another path: never fetched.
  PersonalVaultItem dotted = a.view().visibleItems().front();
  dotted.id = "dotted";
  dotted.blobUrl = "/api/media/files/../files/" + item.blobUrl.substr(item.blobUrl.rfind('/') + 1);
  server_->call("POST", "/api/dev/reset-log");
  EXPECT_ANY_THROW(a.run(a.vault().materializeItem(dotted)));
  EXPECT_TRUE(requests("GET", item.blobUrl).empty());

  // The same file by another origin (another host name for the same server): no bearer goes.
  std::string url = server_->url();
  const auto at = url.find("127.0.0.1");
  ASSERT_NE(at, std::string::npos) << url;
  url.replace(at, 9, "localhost");
  PersonalVaultItem foreign = a.view().visibleItems().front();
  foreign.id = "foreign";
  foreign.blobUrl = url + item.blobUrl;
  server_->call("POST", "/api/dev/reset-log");
  EXPECT_ANY_THROW(a.run(a.vault().materializeItem(foreign)));  // refused without credentials
  const auto sent = requests("GET", item.blobUrl);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0]["hasAuthorization"].get<bool>());
  EXPECT_FALSE(sent[0]["hasTokenQuery"].get<bool>());
}

// The chunked format marks no last segment: a file cut at a segment boundary decrypts, only
// shorter than its item records, and is refused as damaged, as a pin to keep it offline is.
TEST_F(VaultServerTest, AFileCutAtASegmentBoundaryIsRefusedAsDamaged) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  const std::string key = *a.container().read(personalVaultSessionProvider).masterKey;
  // Two segments, of 4 MiB and 4 KiB, registered as another device would.
  const std::int64_t size = kPvl2SegmentBytes + 4096;
  const fs::path src = file("tall.png", size), enc = dir_->path() / "tall.enc";
  const auto sealed = vaultEncryptFileSync(src.string(), enc.string(), key);
  const std::string whole = testsupport::readFile(enc);
  PersonalVaultMeta meta;
  meta.mimeType = "image/png";
  meta.name = "tall.png";
  meta.size = size;
  const auto sealedMeta = PersonalVaultCrypto::encryptJson(meta.toJson(), key);
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
  };
  const Case cases[] = {
      {"the whole file", whole, true},
      {"without its last segment", whole.substr(0, 8 + 4 + kPvl2SegmentBytes + kVaultTagBytes), false},
      {"the header alone", whole.substr(0, 8), false},
  };
  std::map<std::string, const Case*> byUrl;
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const std::string url =
        server_->call("POST", "/api/dev/media-file-bytes", {{"base64", base64Encode(bytes, c.bytes.size())}})["url"];
    server_->call("POST", "/api/personal-vault",
                  {{"clientId", c.what}, {"type", "image"}, {"blobUrl", url}, {"blobNonce", sealed.blobNonce},
                   {"metaCiphertext", sealedMeta.ciphertext}, {"metaNonce", sealedMeta.nonce}, {"size", size}},
                  token_);
    byUrl[url] = &c;
  }
  a.run(a.vault().sync());
  ASSERT_EQ(a.view().visibleItems().size(), 3u);
  for (const auto& item : a.view().visibleItems()) {
    const Case& c = *byUrl.at(item.blobUrl);
    SCOPED_TRACE(c.what);
    ASSERT_EQ(item.meta.size, size);
    if (c.opens) {
      EXPECT_EQ(sha256Of(a.run(a.vault().materializeItem(item))), sha256Of(src));
      continue;
    }
    EXPECT_THROW(a.run(a.vault().materializeItem(item)), VaultFileDamaged);
    EXPECT_THROW(a.run(a.vault().setKeepOffline(item.id, true)), VaultFileDamaged);
  }
  // No copy of a damaged file is left to be taken for a good one.
  std::size_t copies = 0;
  for (const char* dir : {"personal_vault_view", "personal_vault_offline"})
    for (const auto& e : fs::directory_iterator(a.vaultDir() / dir)) copies += e.is_regular_file();
  EXPECT_EQ(copies, 1u);
}

// A batch delete goes on past an id it must refuse (a dot segment a hostile server sent, which
// names no single server item): the others go, the refused one stays and is answered, and the
// deletions a sync still has to send go too, as they do past such a tombstone an earlier version
// left.
TEST_F(VaultServerTest, ABatchDeleteGoesOnPastARefusedIdAndSoDoesTheSync) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  // The server's ids, which the rows take once registered.
  auto idOf = [&](const std::string& name) {
    for (const auto& i : a.view().items)
      if (i.meta.name == name) return i.id;
    throw std::runtime_error("missing " + name);
  };
  const auto two = upload(a, file("two.jpg", 2000), "image");
  upload(a, file("one.jpg", 2000), "image");
  const std::string oneId = idOf("one.jpg"), twoId = idOf("two.jpg");
  const std::string key = *a.container().read(personalVaultSessionProvider).masterKey;
  const auto meta = PersonalVaultCrypto::encryptJson(PersonalVaultMeta{}.toJson(), key);
  const json dots = {{"id", ".."}, {"type", "image"}, {"blobUrl", "/api/media/files/f_dots"},
                     {"blobNonce", "AAAAAAAAAAAAAAAA"}, {"metaCiphertext", meta.ciphertext}, {"metaNonce", meta.nonce},
                     {"createdAt", "2024-05-01T10:00:00.000Z"}, {"updatedAtMs", two.updatedAtMs}};
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "GET"}, {"path", "/api/personal-vault/sync"}, {"body", json{{"items", {dots}}}.dump()}});
  a.run(a.vault().sync());
  ASSERT_EQ(a.view().visibleItems().size(), 3u);

  // The server cannot take two's deletion now: it waits as a tombstone for the sync.
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "DELETE"}, {"path", "/api/personal-vault/" + twoId}, {"status", 500}, {"body", "{}"}});
  EXPECT_EQ(a.run(a.vault().deleteMany({oneId, "..", twoId})), std::vector<std::string>{".."});
  std::vector<std::string> shown;
  for (const auto& i : a.view().visibleItems()) shown.push_back(i.id);
  ASSERT_EQ(shown, std::vector<std::string>{".."});
  EXPECT_EQ(liveServerItems(), 1);
  a.run(a.vault().sync());
  EXPECT_FALSE(a.view().syncError) << *a.view().syncError;
  EXPECT_EQ(liveServerItems(), 0);

  const PersonalVaultItem kept = a.view().visibleItems().front();
  upload(a, file("three.jpg", 2000), "image");
  const std::string threeId = idOf("three.jpg");
  auto repo = a.container().read(personalVaultRepositoryProvider);
  a.run(repo->saveItem(kept.copyWith(two.updatedAtMs, std::nullopt, true)));
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "DELETE"}, {"path", "/api/personal-vault/" + threeId}, {"status", 500}, {"body", "{}"}});
  EXPECT_TRUE(a.run(a.vault().deleteMany({threeId})).empty());
  a.run(a.vault().sync());
  EXPECT_FALSE(a.view().syncError) << *a.view().syncError;
  EXPECT_EQ(liveServerItems(), 0);
  EXPECT_TRUE(a.view().items.empty()) << "the tombstone that cannot be sent goes";
}

// Signing out ends the vault's scope whatever its sync is waiting for: the sync stops there and
// touches nothing of the gone vault. Swept over every point of one sync, one main-loop step apart.
TEST_F(VaultServerTest, ASignOutAtAnyPointOfASyncEndsItCleanly) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  upload(a, file("one.jpg", 2000), "image");
  upload(a, file("two.jpg", 2000), "image");
  auto& b = device(b_, "B");
  bool swept = false;
  for (int steps = 0; steps < 400 && !swept; ++steps) {
    SCOPED_TRACE(steps);
    ASSERT_TRUE(b.run(b.vault().unlockWithPin(kPin)));
    // Each round syncs from nothing, so every round walks the same pages and writes.
    b.run(b.container().read(personalVaultRepositoryProvider)->setLastSyncMs(0));
    auto done = std::make_shared<bool>(false);
    [](platform::Task<void> sync, std::shared_ptr<bool> flag) -> platform::Task<void> {
      try {
        co_await std::move(sync);
      } catch (...) {
      }
      *flag = true;
    }(b.vault().sync(), done).detach();
    for (int i = 0; i < steps && !*done; ++i) g_main_context_iteration(nullptr, TRUE);
    swept = *done;
    b.restart();  // the sign-out, mid-sync unless it ended within the steps
  }
  EXPECT_TRUE(swept) << "one sync took more steps than the sweep allows";
  ASSERT_TRUE(b.run(b.vault().unlockWithPin(kPin)));
  EXPECT_EQ(b.view().visibleItems().size(), 2u);
}

TEST_F(VaultServerTest, DeleteKeepOfflineAndLockPurgesDecryptedCopies) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  upload(a, file("one.png", 5000), "image", nullptr, std::string("image/png"));
  upload(a, file("two.jpg", 5000), "image");
  upload(a, file("three.jpg", 5000), "image");
  auto find = [&](const std::string& name) {
    for (const auto& i : a.view().items)
      if (i.meta.name == name) return i;
    throw std::runtime_error("missing " + name);
  };
  a.run(a.vault().setKeepOffline(find("one.png").id, true));
  EXPECT_TRUE(find("one.png").meta.keepOffline);
  EXPECT_FALSE(find("one.png").dirty);
  EXPECT_TRUE(fs::exists(a.vaultDir() / "personal_vault_offline" / (find("one.png").id + "_full.png")));
  server_->call("POST", "/api/dev/reset-log");
  a.run(a.vault().setKeepOffline(find("one.png").id, true));  // unchanged: nothing sent
  EXPECT_TRUE(requests("POST", "/api/personal-vault").empty());

  // The server cannot delete now: the row becomes a tombstone and goes with the next sync.
  const std::string twoId = find("two.jpg").id;
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "DELETE"}, {"path", "/api/personal-vault/" + twoId}, {"status", 500}, {"body", "{}"}});
  a.run(a.vault().deleteMany({twoId, find("three.jpg").id}));
  EXPECT_EQ(a.view().visibleItems().size(), 1u);
  EXPECT_TRUE(find("two.jpg").deleted && find("two.jpg").dirty);
  EXPECT_EQ(liveServerItems(), 2);
  a.run(a.vault().sync());
  EXPECT_EQ(liveServerItems(), 1);
  EXPECT_EQ(a.view().items.size(), 1u);

  const std::string keptSha = sha256Of(a.vaultDir() / "personal_vault_offline" / (find("one.png").id + "_full.png"));
  // Locking leaves no decrypted copy behind; locked, the operations change nothing.
  a.session().lock();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(fs::is_empty(a.vaultDir() / "personal_vault_offline"));
  EXPECT_TRUE(fs::is_empty(a.vaultDir() / "personal_vault_view"));
  a.run(a.vault().deleteItem(find("one.png").id));
  a.run(a.vault().setKeepOffline(find("one.png").id, false));
  EXPECT_EQ(liveServerItems(), 1);
  EXPECT_TRUE(find("one.png").meta.keepOffline);

  // What "Keep on this device" keeps is its sealed file: unlocked again, the kept item opens
  // from it with the server refusing the file, and the same bytes come out.
  const auto kept = find("one.png");
  const fs::path sealed = a.vaultDir() / "personal_vault_sealed" / (kept.id + "_full.sealed");
  EXPECT_TRUE(fs::exists(sealed)) << "kept sealed across the lock";
  ASSERT_TRUE(a.run(a.vault().unlockWithPin(kPin)));
  server_->call("POST", "/api/dev/reset-log");
  const std::string blobPath = kept.blobUrl.substr(0, kept.blobUrl.find('?'));
  server_->call("POST", "/api/dev/raw-answers", {{"method", "GET"}, {"status", 500}, {"body", "{}"}, {"path", blobPath}});
  const std::string reopened = a.run(a.vault().materializeItem(kept));
  EXPECT_EQ(sha256Of(reopened), keptSha);
  EXPECT_TRUE(requests("GET", blobPath).empty()) << "opened on this device";
  // No longer kept: its sealed file goes too, and the next open asks the server (refused here).
  a.run(a.vault().setKeepOffline(kept.id, false));
  EXPECT_FALSE(fs::exists(sealed));
  a.session().lock();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  ASSERT_TRUE(a.run(a.vault().unlockWithPin(kPin)));
  EXPECT_ANY_THROW(a.run(a.vault().materializeItem(find("one.png"))));
  EXPECT_FALSE(requests("GET", blobPath).empty());
}

}  // namespace
