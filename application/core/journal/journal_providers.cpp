/*
 * Wires the journal together for one signed-in session: key handling, database access, the sync
 * service and the notifier the screens watch. The sync service reaches the session's state only
 * through closures that share an alive flag, which disposal clears first. Socket events, a
 * reconnect and the return from offline start syncs, while finished cycles and published views
 * both bump the revision counter. The free functions at the end are entry points that read the
 * providers from a given container.
 */
#include "application/core/journal/journal_providers.h"

#include <filesystem>

#include "application/core/data/state_inputs.h"
#include "application/core/journal/journal_feature.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/socket_service.h"
#include "application/core/errors/app_errors.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

using platform::state::Ref;

// A function-local static is built on first use, so a source can be installed even while other
// files' globals are still being initialized.
JournalIdentitySeedSource& seedSource() {
  static JournalIdentitySeedSource source;
  return source;
}

}  // namespace

// The key callback below looks the source up on each call, so one installed after the crypto
// provider was built is still found.
void setJournalIdentitySeedSource(JournalIdentitySeedSource source) { seedSource() = std::move(source); }

// The journal is the signed-in account's: every provider lives in the session scope.
constexpr auto kSession = platform::state::Scope::session;

const platform::state::NotifierProvider<JournalSyncHealthNotifier> journalSyncHealthProvider(
    {.name = "journalSyncHealthProvider", .scope = kSession});
const platform::state::NotifierProvider<JournalRevisionNotifier> journalRevisionProvider(
    {.name = "journalRevisionProvider", .scope = kSession});

const platform::state::Provider<std::shared_ptr<JournalCrypto>> journalCryptoProvider(
    [](Ref& ref) {
      const auto& env = *ref.read(sessionEnvironmentProvider);
      // A storage given by the session environment takes the place of the app-wide one.
      AppSecureStorage& store = env.storage ? *env.storage : appSecureStorage();
      // The callback outlives this factory call, so it captures the container's address rather
      // than the Ref. The container has to outlive the callback.
      auto* container = &ref.container();
      return std::make_shared<JournalCrypto>(store, [container]() -> platform::Task<JournalBytes> {
        // Calling an empty std::function would throw bad_function_call; this check turns a missing
        // source into the journal's own error.
        if (!seedSource()) throw StateError("No identity for the journal key");
        return seedSource()(*container);
      });
    },
    {.name = "journalCryptoProvider", .scope = kSession});

const platform::state::Provider<std::shared_ptr<JournalRepository>> journalRepositoryProvider(
    [](Ref& ref) {
      // The value is dropped: the call is there only to make the repository depend on the crypto
      // provider.
      ref.watch(journalCryptoProvider);
      // The signed-in account's database, as every other store reads it.
      auto db = ref.watch(localDbInputProvider);
      // The input provider's database has priority. The result is dereferenced below, so one of
      // the two has to supply a database.
      if (!db) db = ref.watch(localDbProvider);
      // The attachment copies live beside the database they belong to.
      const std::string dir = std::filesystem::path(db->path()).parent_path().string();
      // A database at /data/u1/app.db gives the directory /data/u1.
      return std::make_shared<JournalRepository>(db, dir);
    },
    {.name = "journalRepositoryProvider", .scope = kSession});

const platform::state::Provider<std::shared_ptr<JournalSyncService>> journalSyncServiceProvider(
    [](Ref& ref) {
      auto& c = ref.container();
      // A cycle may still be finishing when the account's scope goes: from then on it sees no
      // client, no health and no revision, so it ends without touching the disposed scope.
      auto alive = std::make_shared<bool>(true);
      JournalSyncDeps deps;
      // A cycle keeps the channel it started with across its awaits: the client it belongs to is
      // held with the service, so a sign-out during a cycle does not free it under the cycle.
      auto held = std::make_shared<std::shared_ptr<ApiClient>>();
      // Returns a raw pointer that stays good because `held` owns its client. Each call replaces
      // what is held, so the pointer is guaranteed only until a later call finds a different
      // client.
      deps.http = [&c, alive, held]() -> platform::http::Client* {
        if (!*alive) return nullptr;
        *held = c.read(apiClientInputProvider);
        return *held ? &(*held)->http() : nullptr;
      };
      deps.repo = ref.read(journalRepositoryProvider);
      deps.crypto = ref.read(journalCryptoProvider);
      deps.health = [&c, alive] { return *alive ? c.read(journalSyncHealthProvider) : JournalSyncHealth{}; };
      deps.setHealth = [&c, alive](JournalSyncHealth h) {
        if (*alive) platform::state::notifierOf(c, journalSyncHealthProvider).setHealth(h);
      };
      // Testing the flag first keeps a disposed container from being read; a service that outlives
      // its scope is told it is offline.
      deps.isOffline = [&c, alive] { return !*alive || c.read(isOfflineProvider); };
      // Only a stored true counts as migrated.
      deps.legacyMigrated = [] {
        return platform::prefs::Preferences::instance().getBool("journal_legacy_notes_migrated") == true;
      };
      deps.setLegacyMigrated = [] { platform::prefs::Preferences::instance().setBool("journal_legacy_notes_migrated", true); };
      deps.afterCycle = [&c, alive] {
        if (*alive) platform::state::notifierOf(c, journalRevisionProvider).bump();
      };
      auto service = std::make_shared<JournalSyncService>(std::move(deps));
      // The listeners and the disposer hold the service weakly, so a subscription does not keep it
      // alive, and an event that comes after its end does nothing.
      std::weak_ptr<JournalSyncService> weak = service;
      auto events = std::make_shared<platform::Subscription>();
      if (auto socket = c.read(socketProvider)) {
        *events = socket->events(kJournalChanged).listen([weak](const nlohmann::json&) {
          if (auto s = weak.lock()) s->sync(true).detach();
        });
      }
      ref.listen(socketConnectedProvider, [weak](const bool*, const bool& up) {
        if (auto s = weak.lock(); s && up) s->scheduleSyncAfterReconnect();
      });
      // Only a change from offline to online starts a sync: prev true and now false does, while a
      // first call without a previous value or a repeated false does not.
      ref.listen(isOfflineProvider, [weak](const bool* prev, const bool& now) {
        if (auto s = weak.lock(); s && prev && *prev && !now) s->sync().detach();
      });
      // The flag goes down before the service is disposed, so whatever disposal sets off already
      // finds the closures cut off from the container.
      ref.onDispose([weak, events, alive] {
        *alive = false;
        *events = {};
        if (auto s = weak.lock()) s->dispose();
      });
      return service;
    },
    {.name = "journalSyncServiceProvider", .scope = kSession});

const platform::state::Provider<std::shared_ptr<JournalNotifier>> journalProvider(
    [](Ref& ref) {
      auto& c = ref.container();
      auto notifier = std::make_shared<JournalNotifier>(ref.read(journalRepositoryProvider), ref.read(journalSyncServiceProvider));
      platform::Stream<nlohmann::json> changed;
      if (auto socket = c.read(socketProvider)) changed = socket->events(kJournalChanged);
      // The load runs detached, so the provider returns at once and readers first see the loading
      // state.
      notifier->build(changed).detach();
      std::weak_ptr<JournalNotifier> weak = notifier;
      // Every published state bumps the revision, reloads and a failed first load included, not
      // only edits.
      auto edits = std::make_shared<platform::Subscription>(notifier->changes().listen(
          [&c](const JournalNotifier::State&) { platform::state::notifierOf(c, journalRevisionProvider).bump(); }));
      // The subscription captures the container by reference, so it is dropped before the notifier
      // is disposed.
      ref.onDispose([weak, edits] {
        *edits = {};
        if (auto n = weak.lock()) n->dispose();
      });
      return notifier;
    },
    {.name = "journalProvider", .scope = kSession});

platform::Task<JournalBytes> ensureJournalVaultKeySynced(platform::state::ProviderContainer& container) {
  auto service = container.read(journalSyncServiceProvider);
  co_return co_await service->ensureJournalVaultKeySynced();
}

void journalOnIdentityChanged(platform::state::ProviderContainer& container) {
  // The key is forgotten before the health is invalidated, so a health state built anew does not
  // describe the old key.
  container.read(journalCryptoProvider)->onIdentityChanged();
  container.invalidate(journalSyncHealthProvider);
}

platform::Task<void> forceJournalSync(platform::state::ProviderContainer& container) {
  // The local pointer keeps the service alive until the awaited sync ends, even if the provider
  // lets go of it meanwhile.
  auto service = container.read(journalSyncServiceProvider);
  co_await service->sync(true);
}

}  // namespace vantrel
