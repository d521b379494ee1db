/*
 * Loads the ids under `hideSeenFrom` as a set and changes one of them by a PATCH on the same path.
 * A change is not applied to the local set: the PATCH is awaited, the set is fetched again and
 * published, and the users list is refreshed last.
 */
#include "application/core/data/privacy_settings_notifier.h"

#include "application/core/transport/api_client.h"
#include "application/core/data/state_io.h"
#include "application/core/data/users_notifier.h"
#include "platform/async/guarded.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

Task<std::set<std::string>> PrivacySettingsNotifier::fetch() {
  auto api = requireApi(ref());
  auto res = co_await apiGet(*api, "/api/users/me/privacy");
  std::set<std::string> out;
  if (res.data.is_object() && res.data.contains("hideSeenFrom") && res.data["hideSeenFrom"].is_array()) {
    // An element that is not a string is kept as its JSON text, so the number 42 becomes "42".
    // Repeated ids collapse in the set, and an answer without the list gives an empty set.
    for (const auto& v : res.data["hideSeenFrom"]) out.insert(v.is_string() ? v.get<std::string>() : v.dump());
  }
  co_return out;
}

Task<std::set<std::string>> PrivacySettingsNotifier::build() { return fetch(); }

Task<void> PrivacySettingsNotifier::setHideSeenFrom(std::string userId, bool hidden) {
  auto api = requireApi(ref());
  json body = {{"userId", userId}, {"hidden", hidden}};
  co_await platform::guarded(*this, apiPatch(*api, "/api/users/me/privacy", std::move(body)));
  auto set = co_await platform::guarded(*this, fetch());
  // The notifier may have been unmounted while the two requests were pending; then neither its
  // state nor the users list is touched.
  if (!mounted()) co_return;
  setData(std::move(set));
  auto& users = platform::state::notifierOf(ref().container(), usersProvider);
  co_await users.refreshUsers();
}

const platform::state::AsyncNotifierProvider<PrivacySettingsNotifier> privacySettingsProvider({.name = "privacySettings", .scope = platform::state::Scope::session});

}  // namespace vantrel
