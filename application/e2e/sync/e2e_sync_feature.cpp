#include "application/e2e/sync/e2e_sync_feature.h"

#include <map>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/feature_registry.h"
#include "application/e2e/keys/identity_journal_port.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/service/e2e_partner_memory.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

platform::Subscription watchConversationFlags(platform::state::ProviderContainer& container) {
  installE2eAccountService(container);
  return container.listen(conversationsProvider, [&container](const auto* before, const auto& now) {
    // A loading or failed state counts with the list it still holds.
    const ConversationList* prev = before ? before->valueOrNull() : nullptr;
    const ConversationList* next = now.valueOrNull();
    if (!prev || !next) return;
    // Only conversations listed before and changed since can have switched.
    for (const auto& id : next->changesSince(prev).changed) {
      const auto was = prev->find(id);
      const auto is = next->find(id);
      if (!was || !is || was->e2eEnabled == is->e2eEnabled) continue;
      installE2eAccountService(container).onConversationE2eToggled(id, is->e2eEnabled).detach();
    }
  });
}

void privateFilesQuietly(void (*clean)()) {
  try {
    clean();
  } catch (const std::exception& e) {
    g_message("E2E private folder not cleared: %s", e.what());
  }
}

void clearPrivateFilesQuietly() { privateFilesQuietly(E2ePrivateFiles::clear); }

}  // namespace

E2eAccountService& installE2eAccountService(platform::state::ProviderContainer& container) {
  auto current = container.read(e2eServiceProvider);
  if (auto* real = dynamic_cast<E2eAccountService*>(current.get())) return *real;
  auto service = std::make_shared<E2eAccountService>(container);
  platform::state::notifierOf(container, e2eServiceProvider).set(service);
  return *service;
}

void installE2eSessionHooks(platform::state::ProviderContainer& container) {
  installE2eAccountService(container);
  // The session's background key upload after a sign-in.
  SessionEnvironment env = *container.read(sessionEnvironmentProvider);
  env.mayUploadE2eKeys = [&container] { return installE2eAccountService(container).refreshKeyNicknameStatus(); };
  env.uploadE2eDeviceKeys = [&container] { return installE2eAccountService(container).uploadDeviceKeys(false); };
  env.snapshotFamiliesKeptAtSignOut = e2eKeptSnapshotFamilies();
  setInput(container, sessionEnvironmentProvider, std::move(env));
}

void registerE2eSyncFeature(FeatureRegistry& r) {
  // Decrypted media of an earlier run or account never outlives its start or sign-out.
  r.addSignedInWork({.begin = [] {}, .end = clearPrivateFilesQuietly});
  r.addLaunchWork(LaunchPhase::beforeSession, [](const LaunchContext&) {
    // What ended runs left goes on a worker: this process's own folder starts empty, and its
    // random name and the sweep cost the first screen a few milliseconds otherwise.
    platform::runInWorker([] { privateFilesQuietly(E2ePrivateFiles::sweepEndedRuns); }).detach();
    auto& container = appProviderContainer();
    installE2eAccountService(container);
    // The journal key is derived from the identity seed.
    setJournalIdentitySeedSource([](platform::state::ProviderContainer& c) { return installE2eAccountService(c).localIdentitySeed(); });
    // An imported identity drops the journal key; a linked device syncs its journal at once.
    identityJournalPort() = {.onIdentityChanged = journalOnIdentityChanged,
                             .forceSync = [](platform::state::ProviderContainer& c) { forceJournalSync(c).detach(); }};
    installE2eSessionHooks(container);
  });
  r.addServiceWatch("e2eConversationSyncProvider", ServiceWatchScope::signedIn, watchConversationFlags);
  // Declared app-wide so an open device-link screen hears it (E2eLinkVaultService::onChanged).
  r.addRealtimeSubscription(kE2eLinkVaultChanged, ServiceWatchScope::signedIn);
}

}  // namespace vantrel
