#pragma once
// Stands in for the session as the tests do: signed in as "me" over the local database in `dir`,
// no REST client or socket, so what the benches open comes from the stored pages. Back once the
// conversation named `lastChatId` is in the stored list; false when it never came.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/models/social/app_user.h"
#include "bench/lib/frame_timing.h"
#include "platform/async/async.h"
#include "platform/state/state.h"

namespace benchlib {

inline bool openStoredSession(platform::state::ProviderContainer& container, vantrel::AppSecureStorage& storage,
                              const std::filesystem::path& dir, const std::string& lastChatId) {
  vantrel::setInput(container, vantrel::sessionEnvironmentProvider,
                    vantrel::SessionEnvironment{.storage = &storage, .startOnBuild = false, .bindInputs = false});
  vantrel::AppUser me;
  me.id = "me";
  me.displayName = "Me";
  vantrel::setInput(container, vantrel::signedInUserInputProvider, std::optional<vantrel::AppUser>(me));
  auto db = std::make_shared<vantrel::LocalDb>(dir.string());
  platform::blockOn(db->init());
  vantrel::setInput(container, vantrel::localDbInputProvider, db);
  // The conversation list comes from its stored snapshot (its refresh fails: no server).
  container.read(vantrel::conversationsProvider);
  return pumpUntilWithin([&] { return container.read(vantrel::conversationByIdProvider(lastChatId)).has_value(); }, 10);
}

}  // namespace benchlib
