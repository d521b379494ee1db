// The link vault and the cloud backup against the development server, with one provider
// container, key store and end-to-end service per device.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "application/core/chat/signed_in_user.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/e2e/portability/cloud_backup.h"
#include "application/e2e/portability/key_transfer.h"
#include "application/e2e/portability/link_vault_service.h"
#include "application/e2e/service/e2e_account_service.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "support/memory_keyring.h"

namespace vantrel {
namespace {

using e2ecrypto::Bytes;
using nlohmann::json;
using testsupport::DevServer;
using testsupport::WithDevServer;

// One simulated device with its own key store and state container. storage is declared first and
// therefore destroyed last, because signIn hands its raw pointer to both the session environment
// and the account service. signIn has to run before publicKey, which uses service.
struct Device {
  std::unique_ptr<AppSecureStorage> storage = std::make_unique<AppSecureStorage>(std::make_unique<testsupport::MemoryKeyring>());
  std::unique_ptr<platform::state::ProviderContainer> container = std::make_unique<platform::state::ProviderContainer>();
  std::shared_ptr<E2eAccountService> service;

  void signIn(DevServer& server, const std::string& email) {
    auto login = server.login(email);
    // The client and the profile request both use the tokens of this one login. A missing refresh
    // token becomes an empty string, while a missing access token throws.
    auto api = ApiClient::create();
    api->configure(login["accessToken"].get<std::string>(), login.value("refreshToken", std::string()));
    auto me = server.call("GET", "/api/users/me", nullptr, login["accessToken"].get<std::string>())["user"];
    setInput(*container, sessionEnvironmentProvider,
             SessionEnvironment{.storage = storage.get(), .startOnBuild = false, .bindInputs = false});
    setInput(*container, apiClientInputProvider, api);
    setInput(*container, signedInUserInputProvider, std::optional<AppUser>(AppUser::fromJson(me)));
    E2eAccountService::Options options;
    options.storage = storage.get();
    // Both hooks finish at once and do nothing, so the service runs here without a realtime
    // connection or an outbox.
    options.ensureRealtimeOnline = []() -> platform::Task<void> { co_return; };
    options.flushOutbox = []() -> platform::Task<void> { co_return; };
    service = std::make_shared<E2eAccountService>(*container, options);
    // The backup service is constructed from the container alone, so the account service has to be
    // reachable through it.
    platform::state::notifierOf(*container, e2eServiceProvider).set(service);
  }
  Bytes publicKey() { return platform::blockOn(service->keys().ensureIdentityKeys()).publicKey; }
  ~Device() {
    // The service was built on a reference to the container, so this handle is released before the
    // container is disposed.
    service.reset();
    container->dispose();
  }
};

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

// Gives each test one signed-in device, a_, on an account whose server-side state has just been
// reset. Tests that need a second device sign another one in to the same account.
class KeyPortabilityServiceTest : public WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    // The tests share one account on the server, and several rely on starting with no published
    // key, no picture and no backup. The resets therefore come before the sign-in.
    server_->call("POST", "/api/dev/e2e/reset", json::object());
    server_->call("POST", "/api/dev/e2e/portability/reset", json::object());
    a_.signIn(*server_, "demo1@example.com");
  }
  // Asks the server what it holds, so the vault's effect is checked apart from the service under
  // test.
  json slot() { return server_->call("GET", "/api/dev/e2e/link-vault?email=demo1@example.com"); }

  Device a_;
};

TEST_F(KeyPortabilityServiceTest, LinkVaultPictureStaysAfterAFetchUntilCleared) {
  E2eLinkVaultService vault(*a_.container);
  // An empty vault is an ordinary answer: the inactive status and no picture, without an
  // exception.
  EXPECT_EQ(platform::blockOn(vault.fetchStatus()), kInactiveLinkVaultStatus);
  EXPECT_FALSE(platform::blockOn(vault.downloadActivePng()));
  // Not a full picture: the 0 and 255 bytes show that binary data survives the upload and the
  // download unchanged.
  const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3, 0, 255};
  platform::blockOn(vault.uploadPng(png));
  const json held = slot();
  EXPECT_EQ(held["fileName"], "link-code.png");
  EXPECT_EQ(held["contentType"], "image/png");
  const auto status = platform::blockOn(vault.fetchStatus());
  EXPECT_TRUE(status.active);
  ASSERT_TRUE(status.expiresAt);
  EXPECT_GT(*status.expiresAt, nowTimestamp());
  EXPECT_EQ(status.imageUrl, "/api/e2e/link-vault/image");
  EXPECT_EQ(platform::blockOn(vault.downloadActivePng()), png);
  // A fetch leaves the picture for another try (a mistyped PIN); the receiving side clears it.
  EXPECT_TRUE(slot()["present"].get<bool>());
  EXPECT_EQ(platform::blockOn(vault.downloadActivePng()), png);
  platform::blockOn(vault.clear());
  EXPECT_FALSE(slot()["present"].get<bool>());
  EXPECT_FALSE(platform::blockOn(vault.downloadActivePng()));
}

TEST_F(KeyPortabilityServiceTest, LinkVaultHandsOnNothingExpiredOrEmpty) {
  E2eLinkVaultService vault(*a_.container);
  struct Case {
    const char* why;
    json hook;
  } cases[] = {{"expired", {{"expiresInMs", -1000}}}, {"picture gone between status and download", {{"dropPicture", true}}}};
  for (const auto& c : cases) {
    // Uploaded anew for each case, since the hook of the case before has spoiled the held picture.
    platform::blockOn(vault.uploadPng(Bytes{1, 2, 3}));
    // The case is const, so the account's address is added to a copy. An expiresInMs of -1000 puts
    // the expiry one second into the past.
    json hook = c.hook;
    hook["email"] = "demo1@example.com";
    server_->call("POST", "/api/dev/e2e/link-vault", hook);
    EXPECT_FALSE(platform::blockOn(vault.downloadActivePng())) << c.why;
  }
}

TEST_F(KeyPortabilityServiceTest, OnlyThePublishedAccountIdentityIsExported) {
  // No identity published for the account: nothing is exported, and none is made up for it.
  EXPECT_EQ(errorOf([&] { platform::blockOn(a_.service->exportIdentitySeed()); }),
            "This device does not hold the account's published encryption key");
  // The refused export must not have published a key as a side effect.
  EXPECT_FALSE(server_->call("GET", "/api/e2e/keys/me", nullptr, server_->login("demo1@example.com")["accessToken"].get<std::string>())["published"].get<bool>());
  // A backup needs the exported seed, so it is refused with the same text.
  EXPECT_EQ(errorOf([&] { platform::blockOn(E2eBackupService(*a_.container).uploadBackup("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong")); }),
            "This device does not hold the account's published encryption key");
  // Publishing this device's key is what makes the same export succeed.
  platform::blockOn(a_.service->uploadDeviceKeys());
  const Bytes seed = platform::blockOn(a_.service->exportIdentitySeed());
  // The seed is checked by deriving from it: it must lead to the public key that the device
  // already uses.
  EXPECT_EQ(e2ecrypto::x25519FromSeed(seed).publicKey, a_.publicKey());
  // Another device of the account with its own key (a mismatch) exports nothing.
  Device b;
  b.signIn(*server_, "demo1@example.com");
  EXPECT_EQ(errorOf([&] { platform::blockOn(b.service->exportIdentitySeed()); }),
            "This device does not hold the account's published encryption key");
}

TEST_F(KeyPortabilityServiceTest, BackupRestoresTheIdentityOnAFreshDeviceFromThePhrase) {
  const std::string phrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";
  E2eBackupService backupA(*a_.container);
  EXPECT_FALSE(platform::blockOn(backupA.lastBackupAt()));
  // The key has to be published first, or uploadBackup would refuse to export the seed.
  platform::blockOn(a_.service->uploadDeviceKeys());
  platform::blockOn(backupA.uploadBackup(phrase));
  const auto at = platform::blockOn(backupA.lastBackupAt());
  ASSERT_TRUE(at);
  const json stored = server_->call("GET", "/api/e2e/backup", nullptr, server_->login("demo1@example.com")["accessToken"].get<std::string>());
  // 114 bytes is the size of a sealed version 2 backup: a 69-byte snapshot and 45 bytes around it.
  // The server's copy is thus the sealed blob, not the bare snapshot.
  EXPECT_EQ(e2ecrypto::base64Decode(stored["ciphertext"].get<std::string>()).size(), 114u);

  Device c;
  c.signIn(*server_, "demo1@example.com");
  // Taken before the failed attempt, so the check after it can tell whether the wrong phrase
  // replaced the device's key.
  const Bytes before = c.publicKey();
  E2eBackupService backupC(*c.container);
  EXPECT_THROW(platform::blockOn(backupC.restoreBackup("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong")),
               e2ecrypto::AuthenticationFailed);
  EXPECT_EQ(c.publicKey(), before);  // a wrong phrase changes nothing
  // Spaces and a line break around the phrase, as pasted text may have, must not matter.
  platform::blockOn(backupC.restoreBackup("  " + phrase + "\n"));
  EXPECT_EQ(c.publicKey(), a_.publicKey());
  // Exporting works on the second device too, because its key is now the account's published one.
  EXPECT_EQ(platform::blockOn(c.service->exportIdentitySeed()), platform::blockOn(a_.service->exportIdentitySeed()));
}

TEST_F(KeyPortabilityServiceTest, RestoreWithoutBackupSaysSo) {
  // "abc" is no valid phrase either, yet the message is about the missing backup, which is what
  // the user has to know.
  EXPECT_EQ(errorOf([&] { platform::blockOn(E2eBackupService(*a_.container).restoreBackup("abc")); }), "No cloud backup found");
}

TEST_F(KeyPortabilityServiceTest, TransferBlobCarriesTheSeedToAnotherDevice) {
  platform::blockOn(a_.service->uploadDeviceKeys());
  // The PIN starts with zeros, so it must stay a string on both sides.
  const Bytes blob = platform::blockOn(KeyTransfer::seal(platform::blockOn(a_.service->exportIdentitySeed()), "000042"));
  Device b;
  b.signIn(*server_, "demo1@example.com");
  platform::blockOn(b.service->importIdentityFromTransfer(platform::blockOn(KeyTransfer::open(blob, "000042"))));
  EXPECT_EQ(b.publicKey(), a_.publicKey());
  // The status is read from the container below, so it has to be refreshed after the import to
  // reflect the new key.
  platform::blockOn(b.service->refreshKeyNicknameStatus());
  const auto status = b.container->read(e2eKeyNicknameStatusProvider);
  // compared is needed beside mismatch: without it, a false mismatch could also mean that nothing
  // has been compared yet.
  EXPECT_TRUE(status.compared && status.accountPublished && !status.mismatch);
}

}  // namespace
}  // namespace vantrel
