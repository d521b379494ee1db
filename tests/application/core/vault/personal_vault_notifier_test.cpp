// The vault against the development server: two devices of one account, each with its own
// keyring entries, SQLite file and private folder.
#include "application/core/vault/personal_vault_notifier.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>

#include "application/core/common/base64.h"
#include "application/core/errors/app_errors.h"
#include "application/core/vault/journal_vault_key_port.h"
#include "application/core/vault/personal_vault_crypto.h"
#include "application/core/vault/vault_upload_pending_store.h"
#include "application/services/upload/media_upload_queue.h"
#include "support/test_keyring.h"
#include "tests/application/core/vault/vault_device.h"

namespace fs = std::filesystem;
using namespace vantrel;
using nlohmann::json;
using testsupport::VaultDevice;

namespace {

constexpr const char* kPin = "482915";

std::string sha256Of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  SHA256_CTX c;
  SHA256_Init(&c);
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    SHA256_Update(&c, buf.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char d[32];
  SHA256_Final(d, &c);
  std::string hex;
  for (unsigned char b : d) {
    static const char* h = "0123456789abcdef";
    hex += h[b >> 4];
    hex += h[b & 15];
  }
  return hex;
}

void writeNoise(const fs::path& p, size_t size) {
  std::ofstream out(p, std::ios::binary);
  std::string block = vaultRandomBytes(1 << 20);
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(block.size(), size - done);
    out.write(block.data(), static_cast<std::streamsize>(n));
    done += n;
    block[done % block.size()] ^= 0x5a;
  }
}

class VaultServerTest : public testsupport::WithDevServer<testsupport::KeyringFixture> {
 protected:
  void SetUp() override {
    KeyringFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = std::make_unique<testsupport::TempDir>();
    token_ = server_->login()["accessToken"].get<std::string>();
    server_->call("POST", "/api/dev/personal-vault/config", {{"wipe", true}}, token_);
    server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
  }
  void TearDown() override {
    for (auto* d : {&a_, &b_})
      if (*d) {
        (*d)->use();
        PersonalVaultCrypto crypto((*d)->store());
        platform::blockOn(crypto.clearPinVerifier());
        d->reset();
      }
    setJournalVaultKeyPort(std::nullopt);
    PersonalVaultFiles::setRootForTesting({});
    UploadPrivateFiles::setRootForTesting({});
    if (server_) server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
  }
  VaultDevice& device(std::unique_ptr<VaultDevice>& slot, const char* name) {
    slot = std::make_unique<VaultDevice>(*server_, schema_ + "." + name, dir_->path() / name);
    return *slot;
  }
  json serverState() { return server_->call("GET", "/api/dev/personal-vault/state", nullptr, token_); }
  int liveServerItems() {
    int n = 0;
    const json state = serverState();
    for (const auto& i : state["items"]) n += !i.value("deleted", false);
    return n;
  }
  std::vector<json> requests(const std::string& method, const std::string& path) {
    std::vector<json> out;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["method"] == method && r["path"] == path) out.push_back(r);
    return out;
  }
  fs::path file(const std::string& name, size_t size) {
    const fs::path p = dir_->path() / name;
    writeNoise(p, size);
    return p;
  }
  PersonalVaultItem upload(VaultDevice& d, const fs::path& src, const std::string& type,
                           std::vector<double>* progress = nullptr,
                           std::optional<std::string> mime = std::nullopt) {
    auto& v = d.vault();
    const std::string id = v.beginVaultFileUpload(std::nullopt, src.string(), type, mime);
    return d.run(v.uploadEncryptedFile(src.string(), {}, std::nullopt, id,
                                       [progress](double f) {
                                         if (progress) progress->push_back(f);
                                       },
                                       type, mime));
  }

  std::unique_ptr<testsupport::TempDir> dir_;
  std::string token_;
  std::unique_ptr<VaultDevice> a_, b_;
};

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
    if (i.meta.name == "notes.pdf") EXPECT_EQ(sha256Of(b.run(b.vault().materializeItem(i))), sha256Of(pdf));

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
    if (c.resumable) EXPECT_NE(std::find(progress.begin(), progress.end(), 0.08), progress.end());
    bool registered = false;
    for (const auto& r : a.view().visibleItems()) registered = registered || (r.blobUrl == item.blobUrl && !r.dirty);
    EXPECT_TRUE(registered);
  }
  EXPECT_TRUE(platform::blockOn(VaultUploadPendingStore::loadAll()).empty());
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
  const auto encTime = fs::last_write_time(*records[0].encPath);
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
  (void)encTime;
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

  // Two rows of one blob: the newer stays, the older goes here and on the server.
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
  EXPECT_EQ(ids.size(), 505u);  // 503 + the newer duplicate + the item after the skipped one
  const json state = serverState();
  for (const auto& i : state["items"])
    if (i["id"] == older[0]) EXPECT_TRUE(i.value("deleted", false));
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
  EXPECT_TRUE(a.vault().migrationPending());
  EXPECT_FALSE(serverState()["config"].contains("wrappedCiphertext"));
  EXPECT_FALSE(a.view().syncError) << "the sync itself went through";
  a.run(a.vault().sync());
  EXPECT_FALSE(a.vault().migrationPending());
  ASSERT_TRUE(serverState()["config"]["wrappedCiphertext"].is_string());

  // From now on every device unwraps the same key, whatever the journal key does.
  setJournalVaultKeyPort(std::nullopt);
  auto& b = device(b_, "B");
  ASSERT_TRUE(b.run(b.vault().unlockWithPin(kPin)));
  EXPECT_EQ(*b.container().read(personalVaultSessionProvider).masterKey, journalKey);
  EXPECT_EQ(asked, 1);
}

TEST_F(VaultServerTest, DeleteKeepOfflineAndLockPurgesDecryptedCopies) {
  auto& a = device(a_, "A");
  a.run(a.vault().setupVault(kPin));
  const auto one = upload(a, file("one.png", 5000), "image", nullptr, std::string("image/png"));
  const auto two = upload(a, file("two.jpg", 5000), "image");
  const auto three = upload(a, file("three.jpg", 5000), "image");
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
  (void)one, (void)two, (void)three;

  // Locking leaves no decrypted copy behind; locked, the operations change nothing.
  a.session().lock();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(fs::is_empty(a.vaultDir() / "personal_vault_offline"));
  EXPECT_TRUE(fs::is_empty(a.vaultDir() / "personal_vault_view"));
  a.run(a.vault().deleteItem(find("one.png").id));
  a.run(a.vault().setKeepOffline(find("one.png").id, false));
  EXPECT_EQ(liveServerItems(), 1);
  EXPECT_TRUE(find("one.png").meta.keepOffline);
}

}  // namespace
