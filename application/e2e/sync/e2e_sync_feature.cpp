#include "application/e2e/sync/e2e_sync_feature.h"

#include <map>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/feature_registry.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/e2e/service/e2e_account_service.h"

namespace vantrel {

namespace {

// The flag of every listed conversation in a list state (a loading or failed state counts with
// the list it still holds).
std::optional<std::map<std::string, bool>> flagsOf(const platform::state::AsyncValue<RecordVector<Conversation>>* v) {
  if (!v || !v->valueOrNull()) return std::nullopt;
  std::map<std::string, bool> out;
  for (const auto& c : *v->valueOrNull()) out[c.id] = c.e2eEnabled;
  return out;
}

platform::Subscription watchConversationFlags(platform::state::ProviderContainer& container) {
  installE2eAccountService(container);
  return container.listen(conversationsProvider, [&container](const auto* before, const auto& now) {
    const auto prev = flagsOf(before);
    const auto next = flagsOf(&now);
    if (!prev || !next) return;
    auto& service = installE2eAccountService(container);
    for (const auto& [id, enabled] : *next) {
      auto it = prev->find(id);
      if (it == prev->end() || it->second == enabled) continue;
      service.onConversationE2eToggled(id, enabled).detach();
    }
  });
}

void clearPrivateFilesQuietly() {
  try {
    E2ePrivateFiles::clear();
  } catch (const std::exception& e) {
    g_message("E2E private folder not cleared: %s", e.what());
  }
}

}  // namespace

E2eAccountService& installE2eAccountService(platform::state::ProviderContainer& container) {
  auto current = container.read(e2eServiceProvider);
  if (auto* real = dynamic_cast<E2eAccountService*>(current.get())) return *real;
  auto service = std::make_shared<E2eAccountService>(container);
  platform::state::notifierOf(container, e2eServiceProvider).set(service);
  return *service;
}

void registerE2eSyncFeature(FeatureRegistry& r) {
  // Decrypted media of an earlier run or account never outlives its start or sign-out.
  r.addSignedInWork({.begin = [] {}, .end = clearPrivateFilesQuietly});
  r.addLaunchWork(LaunchPhase::beforeSession, [](const LaunchContext&) {
    clearPrivateFilesQuietly();
    auto& container = appProviderContainer();
    installE2eAccountService(container);
    // The session's background key upload after a sign-in.
    SessionEnvironment env = *container.read(sessionEnvironmentProvider);
    env.mayUploadE2eKeys = [&container] { return installE2eAccountService(container).refreshKeyNicknameStatus(); };
    env.uploadE2eDeviceKeys = [&container] { return installE2eAccountService(container).uploadDeviceKeys(false); };
    setInput(container, sessionEnvironmentProvider, std::move(env));
  });
  r.addServiceWatch("e2eConversationSyncProvider", ServiceWatchScope::signedIn, watchConversationFlags);
  r.addRealtimeSubscription(kE2eLinkVaultChanged, ServiceWatchScope::signedIn);  // key portability is not built yet
}

}  // namespace vantrel
