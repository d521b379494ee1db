// The E2E identity over a real keyring that is locked and unlocked again. The scenario runs in a
// child process whose session bus is a private one with its own gnome-keyring-daemon, so that
// locking it never disturbs the keyring the other tests share.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "application/core/secure_storage/app_secure_storage.h"
#include "application/e2e/keys/device_key_store.h"
#include "platform/async/async.h"
#include "support/self_child.h"
#include "support/test_keyring.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMarkerEnv = "VANTREL_KEYRING_CHILD_MARKER";
constexpr const char* kSchemaEnv = "VANTREL_KEYRING_CHILD_SCHEMA";

template <class T>
T run(platform::Task<T> t) {
  return platform::blockOn(std::move(t), std::chrono::seconds(60));
}

}  // namespace

// The child: a first run stores the identity; the keyring is locked; the next run may neither
// make an identity nor a device id, nor hand out a bundle to publish; once the keyring is
// unlocked, the same run finds the stored identity again without a restart.
TEST(DeviceKeyStoreKeyringChild, Scenario) {
  const char* marker = std::getenv(kMarkerEnv);
  const char* schema = std::getenv(kSchemaEnv);
  if (!marker || !schema) GTEST_SKIP() << "runs only as the locked-keyring test's child";
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr) << (error ? error->message : "");

  vantrel::AppSecureStorage firstRun{vantrel::makeLibsecretBackend(schema)};
  vantrel::DeviceKeyStore firstKeys(firstRun);
  const auto identity = run(firstKeys.ensureIdentityKeys());
  const auto device = run(firstKeys.deviceId());
  ASSERT_FALSE(firstRun.isMemoryOnly());

  ASSERT_EQ(testsupport::lockLoginKeyring(bus), "");
  vantrel::AppSecureStorage store{vantrel::makeLibsecretBackend(schema)};
  vantrel::DeviceKeyStore keys(store);
  EXPECT_THROW(run(keys.ensureIdentityKeys()), vantrel::KeyringUnavailable);
  EXPECT_TRUE(store.isMemoryOnly());
  EXPECT_THROW(run(keys.deviceId()), vantrel::KeyringUnavailable);
  EXPECT_THROW(run(keys.buildUploadBundle()), vantrel::KeyringUnavailable);
  EXPECT_THROW(run(keys.exportIdentitySeed()), vantrel::KeyringUnavailable);
  EXPECT_THROW(run(keys.importIdentity(vantrel::e2ecrypto::Bytes(32, 7))), vantrel::KeyringUnavailable);
  // A second ask in the same locked run gives the same answer: no seed was left in memory.
  EXPECT_THROW(run(keys.ensureIdentityKeys()), vantrel::KeyringUnavailable);
  EXPECT_FALSE(run(store.recheck())) << "still locked";
  // The keyring's prompt cannot open here (no display), as when the user dismisses it.
  EXPECT_FALSE(run(store.requestUnlock()));
  EXPECT_TRUE(store.isMemoryOnly());

  ASSERT_EQ(testsupport::unlockLoginKeyring(bus), "");
  EXPECT_TRUE(run(store.recheck()));
  EXPECT_FALSE(store.isMemoryOnly());
  const auto back = run(keys.ensureIdentityKeys());
  EXPECT_EQ(back.publicKey, identity.publicKey) << "the stored identity, not a new one";
  EXPECT_EQ(run(keys.deviceId()), device);
  EXPECT_EQ(run(keys.buildUploadBundle())["identityPublicKey"], vantrel::e2ecrypto::base64Encode(identity.publicKey));

  // And the keyring itself still holds that identity for the next start.
  vantrel::AppSecureStorage nextRun{vantrel::makeLibsecretBackend(schema)};
  vantrel::DeviceKeyStore nextKeys(nextRun);
  EXPECT_EQ(run(nextKeys.ensureIdentityKeys()).publicKey, identity.publicKey);
  g_object_unref(bus);
  if (!::testing::Test::HasFailure()) std::ofstream(marker) << "ok";
}

TEST(DeviceKeyStoreKeyring, NoIdentityIsMadeWhileTheKeyringIsLockedAndTheStoredOneIsUsedOnceItOpens) {
  testsupport::PrivateKeyring keyring;
  ASSERT_EQ(keyring.problem(), "");
  const fs::path marker = fs::temp_directory_path() / ("vantrel-keyring-child-" + std::to_string(getpid()));
  fs::remove(marker);
  const std::string schema = "one.brennic.vantrel.Test." + std::to_string(getpid()) + ".LockedIdentity";
  const int status = testsupport::runSelfAsChild("DeviceKeyStoreKeyringChild.Scenario",
                              {std::string(kMarkerEnv) + "=" + marker.string(), std::string(kSchemaEnv) + "=" + schema,
                               "DBUS_SESSION_BUS_ADDRESS=" + keyring.address()});
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(marker)) << "the child did not run its scenario";
  fs::remove(marker);
}
