// The keyring watch over a real keyring that is locked and unlocked: unsent work written in
// clear while it is locked is sealed under the stored key as soon as it opens, in the same run.
// The scenario runs in a child whose session bus is a private one with its own keyring daemon.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "application/core/data/state_inputs.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_crypto/sealing_key_source.h"
#include "application/core/local_db/local_db.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/keyring_watch.h"
#include "application/core/session/session_state.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/self_child.h"
#include "support/test_env.h"
#include "support/test_keyring.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kDirEnv = "VANTREL_KEYRING_WATCH_DIR";
constexpr const char* kSchemaEnv = "VANTREL_KEYRING_WATCH_SCHEMA";

template <class T>
T run(platform::Task<T> t) {
  return platform::blockOn(std::move(t), std::chrono::seconds(60));
}

std::vector<std::string> column(const std::string& path, const std::string& sql) {
  vantrel::SqliteDatabase file(path, vantrel::SqliteDatabase::Mode::ReadOnly);
  auto st = file.prepareUncached(sql);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

bool allSealed(const std::vector<std::string>& values) {
  for (const auto& v : values)
    if (v.rfind("vnxenc1:", 0) != 0) return false;
  return !values.empty();
}

}  // namespace

// The child: a first run stores the sealing key; the keyring is locked; the next run gets a key
// of its own, keeps a draft and a queued message in clear and says it is locked; the keyring is
// unlocked, and the watch seals both rows under the first run's key at once.
TEST(KeyringWatchChild, Scenario) {
  const char* dir = std::getenv(kDirEnv);
  const char* schema = std::getenv(kSchemaEnv);
  if (!dir || !schema) GTEST_SKIP() << "runs only as the keyring watch test's child";
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr) << (error ? error->message : "");

  std::shared_ptr<vantrel::ChatLocalCrypto> first;
  {
    vantrel::AppSecureStorage firstRun{vantrel::makeLibsecretBackend(schema)};
    auto keys = vantrel::makeSecureStorageKeySource(&firstRun);
    first = run(vantrel::ChatLocalCrypto::load(*keys));
    ASSERT_FALSE(first->keyIsProvisional());
  }
  ASSERT_EQ(testsupport::lockLoginKeyring(bus), "");

  vantrel::AppSecureStorage store{vantrel::makeLibsecretBackend(schema)};
  vantrel::ChatLocalCrypto::setProcessKeySource(vantrel::makeSecureStorageKeySource(&store));
  auto provisional = run(vantrel::ChatLocalCrypto::ensureReady());
  ASSERT_TRUE(provisional->keyIsProvisional());
  ASSERT_TRUE(store.isMemoryOnly());
  auto db = std::make_shared<vantrel::LocalDb>(dir);
  db->attachSealer(provisional);
  run(db->init());
  run(db->saveDraft("c1", "half written"));
  ASSERT_TRUE(run(db->enqueueOutbox("c1", "t1", json{{"text", "queued while locked"}})));
  EXPECT_EQ(column(db->path(), "SELECT text FROM drafts"), std::vector<std::string>{"half written"});

  platform::state::ProviderContainer container;
  vantrel::setInput(container, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &store, .startOnBuild = false, .bindInputs = false});
  vantrel::setInput(container, vantrel::localDbInputProvider, db);
  auto& watch = platform::state::notifierOf(container, vantrel::keyringWatchProvider);
  EXPECT_TRUE(container.read(vantrel::keyringWatchProvider).locked);
  EXPECT_FALSE(run(watch.recheck()));

  ASSERT_EQ(testsupport::unlockLoginKeyring(bus), "");
  EXPECT_TRUE(run(watch.recheck()));
  EXPECT_FALSE(container.read(vantrel::keyringWatchProvider).locked);
  EXPECT_TRUE(allSealed(column(db->path(), "SELECT text FROM drafts UNION ALL SELECT payloadJson FROM outbox")));
  // Under the stored key: the first run's sealer opens what was sealed now.
  const auto sealedDraft = column(db->path(), "SELECT text FROM drafts").at(0);
  EXPECT_EQ(first->tryOpenNow(sealedDraft), "half written");
  EXPECT_EQ(run(db->loadDraft("c1"))->text, "half written");
  ASSERT_EQ(run(db->loadOutbox()).size(), 1u);
  vantrel::ChatLocalCrypto::resetProcessInstanceForTesting();
  vantrel::ChatLocalCrypto::setProcessKeySource(nullptr);
  g_object_unref(bus);
  if (!::testing::Test::HasFailure()) std::ofstream(fs::path(dir) / "done") << "ok";
}

TEST(KeyringWatch, UnsentWorkIsSealedOnceARealLockedKeyringIsUnlocked) {
  testsupport::PrivateKeyring keyring;
  ASSERT_EQ(keyring.problem(), "");
  testsupport::TempDir dir{"vantrel_keyring_watch_"};
  const std::string schema = "one.brennic.vantrel.Test." + std::to_string(getpid()) + ".KeyringWatch";
  const int status = testsupport::runSelfAsChild(
      "KeyringWatchChild.Scenario", {std::string(kDirEnv) + "=" + dir.path().string(),
                                     std::string(kSchemaEnv) + "=" + schema, "DBUS_SESSION_BUS_ADDRESS=" + keyring.address()});
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(dir.path() / "done")) << "the child did not run its scenario";
}
