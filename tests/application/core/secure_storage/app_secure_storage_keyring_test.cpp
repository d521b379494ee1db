/*
 * Runs AppSecureStorage on the libsecret backend to show what really lands in the keyring. A store
 * also keeps values in a mirror in memory, so persistence is checked through a further instance
 * whose mirror starts empty. All instances use the fixture's schema_ and see the same entries,
 * which is why the tests delete what they wrote. After each test the captured log is searched for
 * the token values.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "application/core/secure_storage/app_secure_storage.h"
#include "platform/async/async.h"
#include "support/log_capture.h"
#include "support/test_keyring.h"

using vantrel::AppSecureStorage;

namespace {

const std::string kToken = "kr-Access-Token-9f8e7d";
const std::string kRefresh = "kr-Refresh-Token-1a2b3c";

class KeyringTest : public testsupport::KeyringFixture {
 protected:
  // The search is for substrings, so the rotated token, which begins with kToken, would be found
  // too.
  void TearDown() override {
    for (const auto& l : log.lines) {
      EXPECT_EQ(l.find(kToken), std::string::npos) << l;
      EXPECT_EQ(l.find(kRefresh), std::string::npos) << l;
    }
  }
  std::unique_ptr<AppSecureStorage> fresh() {
    return std::make_unique<AppSecureStorage>(vantrel::makeLibsecretBackend(schema_));
  }
  // Blocks until the task is done, with a limit of 30 seconds for a keyring that does not answer.
  template <class T>
  T run(platform::Task<T> t) {
    return platform::blockOn(std::move(t), std::chrono::seconds(30));
  }

  LogCapture log;
};

}  // namespace

TEST_F(KeyringTest, CredentialsPersistInTheKeyringAcrossInstances) {
  {
    // The scope destroys this store before the next one is made, so the later reads cannot be
    // served from its mirror.
    auto store = fresh();
    run(store->write("accessToken", kToken));
    run(store->write("refreshToken", kRefresh));
    run(store->write("me", R"({"id":"u1","displayName":"Ada"})"));
    // Empty text counts as no value, so the later instance reads nullopt for this key.
    run(store->write("sessionId", ""));
    EXPECT_EQ(run(store->read("accessToken")), kToken);
    EXPECT_FALSE(store->isMemoryOnly());
  }
  auto later = fresh();  // an empty mirror: everything below comes from the keyring
  EXPECT_EQ(run(later->read("accessToken")), kToken);
  EXPECT_EQ(run(later->read("refreshToken")), kRefresh);
  EXPECT_EQ(run(later->read("sessionId")), std::nullopt);
  auto all = run(later->readAll());
  EXPECT_EQ(all["me"], R"({"id":"u1","displayName":"Ada"})");
  EXPECT_EQ(all["refreshToken"], kRefresh);

  run(later->write("accessToken", kToken + "-rotated"));  // replaces, not duplicates
  run(later->deleteKey("refreshToken"));
  auto third = fresh();
  EXPECT_EQ(run(third->read("accessToken")), kToken + "-rotated");
  EXPECT_EQ(run(third->read("refreshToken")), std::nullopt);
  for (const char* k : {"accessToken", "me", "sessionId"}) run(third->deleteKey(k));
  // This holds only if the earlier delete of refreshToken reached the keyring as well, since that
  // key is not in the clean-up list.
  EXPECT_TRUE(run(third->readAll()).empty());
  EXPECT_TRUE(log.warnings.empty());
  EXPECT_FALSE(third->isMemoryOnly());
  EXPECT_TRUE(third->unpersistedKeys().empty());
}

TEST_F(KeyringTest, ProtectedIdentityKeySurvivesADeleteInTheKeyring) {
  auto store = fresh();
  run(store->write("e2e_device_id", "device-1"));
  run(store->deleteKey("e2e_device_id"));
  EXPECT_EQ(log.count("AppSecureStorage: refused to delete protected key e2e_device_id"), 1u);
  // A new instance has no mirror entry, so this value proves that the refused delete left the
  // keyring entry in place.
  EXPECT_EQ(run(fresh()->read("e2e_device_id")), "device-1");
  // Clean up below the store's refusal.
  auto backend = vantrel::makeLibsecretBackend(schema_);
  run(backend->clear("e2e_device_id"));
  EXPECT_EQ(run(backend->lookup("e2e_device_id")), std::nullopt);
  run(backend->clear("never-stored"));  // clearing an absent key is not an error
}

// Start-up issues its reads together: through libsecret they overlap on the bus, each answer
// must still reach its own caller, and a write issued among them keeps its place.
TEST_F(KeyringTest, ReadsIssuedTogetherGetTheirOwnValuesAndAWriteAmongThemKeepsItsPlace) {
  {
    auto store = fresh();
    run(store->write("accessToken", kToken));
    run(store->write("refreshToken", kRefresh));
    run(store->write("me", R"({"id":"u1"})"));
  }
  auto later = fresh();
  EXPECT_EQ(run(later->read("sessionId")), std::nullopt);  // the first read of a run goes alone
  // The tasks are held and not awaited, so all six calls are issued before the first result is
  // taken. The stored values differ from key to key, so an answer handed to the wrong caller shows
  // up as a wrong value.
  auto access = later->read("accessToken");
  auto refresh = later->read("refreshToken");
  auto me = later->read("me");
  auto absent = later->read("sessionId");
  auto rotate = later->write("me", R"({"id":"u2"})");
  auto meAfter = later->read("me");
  EXPECT_EQ(run(std::move(access)), kToken);
  EXPECT_EQ(run(std::move(refresh)), kRefresh);
  EXPECT_EQ(run(std::move(me)), R"({"id":"u1"})");  // already on its way when the write came
  EXPECT_EQ(run(std::move(absent)), std::nullopt);
  run(std::move(rotate));
  EXPECT_EQ(run(std::move(meAfter)), R"({"id":"u2"})");
  // Read through another instance, so the new value must have reached the keyring and not just the
  // mirror of later.
  EXPECT_EQ(run(fresh()->read("me")), R"({"id":"u2"})");
  for (const char* k : {"accessToken", "refreshToken", "me"}) run(later->deleteKey(k));
  EXPECT_FALSE(later->isMemoryOnly());
}
