/*
 * Builds the journal stack in one constructor, from keyring and store up to the sync service, so a
 * test needs just a client and a seed. Tests drive the asynchronous calls through run(), which
 * blocks until the task ends, and read the store back through view(). The sync service reaches the
 * client, health and flags through callbacks into this object, so a test steers its next call by
 * setting a plain field.
 */
#pragma once
// One device's journal for the tests: its own temporary folder with a real LocalDb file (sealed
// at rest), a keyring in memory under the real AppSecureStorage, the content key derived from a
// given identity seed, and the sync service talking to a given REST client (none: signed out).
#include <memory>
#include <optional>
#include <string>

#include "application/core/journal/journal_crypto.h"
#include "application/core/journal/journal_notifier.h"
#include "application/core/journal/journal_repository.h"
#include "application/core/journal/journal_sync_service.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/transport/api_client.h"
#include "platform/async/task.h"
#include "support/memory_keyring.h"
#include "support/test_env.h"

namespace testsupport {

// Devices given the same fill hold equal 32-byte seeds; a different fill makes a different
// identity.
inline vantrel::JournalBytes testSeed(uint8_t fill) { return vantrel::JournalBytes(32, fill); }

struct JournalDevice {
  explicit JournalDevice(std::shared_ptr<vantrel::ApiClient> client, vantrel::JournalBytes seed = testSeed(7))
      : api(std::move(client)), identitySeed(std::move(seed)) {
    auto backend = std::make_unique<MemoryKeyring>();
    // Taken before the move, as the storage owns the keyring from then on; the pointer is good
    // while storage lives.
    keyring = backend.get();
    storage = std::make_unique<vantrel::AppSecureStorage>(std::move(backend));
    db = std::make_shared<vantrel::LocalDb>(dir.path().string());
    db->attachSealer(vantrel::ChatLocalCrypto::withKey(vantrel::ChatLocalCrypto::randomKey()));
    platform::blockOn(db->init(), std::chrono::seconds(20));
    // This callback and those of the sync service hold this, so the device must stay at one
    // address while they can run.
    crypto = std::make_shared<vantrel::JournalCrypto>(*storage, [this]() -> platform::Task<vantrel::JournalBytes> {
      return platform::readyTask(identitySeed);
    });
    repo = std::make_shared<vantrel::JournalRepository>(db, dir.path().string());
    vantrel::JournalSyncDeps deps;
    deps.http = [this]() -> platform::http::Client* { return api ? &api->http() : nullptr; };
    deps.repo = repo;
    deps.crypto = crypto;
    deps.health = [this] { return health; };
    deps.setHealth = [this](vantrel::JournalSyncHealth h) {
      health = h;
      ++healthWrites;
    };
    deps.isOffline = [this] { return offline; };
    deps.legacyMigrated = [this] { return migrated; };
    deps.setLegacyMigrated = [this] { migrated = true; };
    sync = std::make_shared<vantrel::JournalSyncService>(std::move(deps));
  }

  template <class T>
  T run(platform::Task<T> t) {
    return platform::blockOn(std::move(t), std::chrono::seconds(30));
  }
  void run(platform::Task<void> t) { platform::blockOn(std::move(t), std::chrono::seconds(30)); }

  vantrel::JournalViewState view() { return run(repo->loadView()); }
  // The result points into v, so keep the view in a variable: a pointer into a temporary view()
  // dangles. With equal titles the first item is returned.
  const vantrel::JournalItem* find(const vantrel::JournalViewState& v, const std::string& title) {
    for (const auto& i : v.items)
      if (i.title == title) return &i;
    return nullptr;
  }

  // Declared first, so the folder is there before the constructor body opens the store and is
  // destroyed after the members below.
  TempDir dir{"vantrel_journal_"};
  std::shared_ptr<vantrel::ApiClient> api;
  vantrel::JournalBytes identitySeed;
  MemoryKeyring* keyring = nullptr;
  std::unique_ptr<vantrel::AppSecureStorage> storage;
  std::shared_ptr<vantrel::LocalDb> db;
  std::shared_ptr<vantrel::JournalCrypto> crypto;
  std::shared_ptr<vantrel::JournalRepository> repo;
  std::shared_ptr<vantrel::JournalSyncService> sync;
  vantrel::JournalSyncHealth health;
  // Counts calls, including those that set the value already held.
  int healthWrites = 0;
  bool offline = false;
  bool migrated = true;  // the older notes list is tested on its own
};

}  // namespace testsupport
