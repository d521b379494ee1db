/*
 * Decides whether the installed version is too old and publishes that as the cutoff state.
 * Minimums from refused requests, the public policy, the application flags and the preferences all
 * end in applyMinClientVersion(), which normalises them, compares them with the installed version
 * and updates the state and the stored copy. Code without access to the providers reaches the
 * notifier through a process-wide pointer that build() sets and disposal clears.
 */
#include "application/core/session/client_cutoff.h"

#include <glib.h>

#include <cctype>
#include <regex>

#include "application/core/common/text_trim.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/transport/app_version.h"
#include "application/core/session/session_state.h"
#include "application/core/data/state_io.h"
#include "platform/async/async.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

// The live notifier, for code that cannot reach the container (the REST client's interceptor).
ClientCutoffNotifier*& liveCutoff() {
  static ClientCutoffNotifier* live = nullptr;
  return live;
}

// A string is returned as it is, because dump() would put quotes around it. Other values become
// their JSON text: the number 3 gives "3", which normalizeClientSemver() then rejects.
std::optional<std::string> textOf(const nlohmann::json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

}  // namespace

std::optional<std::string> normalizeClientSemver(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string s = trimmedText(*text);
  if (s.empty()) return std::nullopt;
  // One leading v is dropped and the rest trimmed again, so "v 2.9.0" is accepted as well.
  if (s[0] == 'v' || s[0] == 'V') s = trimmedText(s.substr(1));
  // Cuts at the first suffix mark or white space before the match: "2.9.0-beta+7" and "2.9.0 (12)"
  // both become "2.9.0".
  const auto cut = s.find_first_of("-+ \t\r\n\f\v");
  if (cut != std::string::npos) s = s.substr(0, cut);
  static const std::regex pattern(R"(^\d+\.\d+\.\d+$)");
  if (!std::regex_match(s, pattern)) return std::nullopt;
  return s;
}

// An unreadable minimum never blocks, while an unreadable installed version counts as 0.0.0. The
// comparison is strict: with a minimum of 2.9.0, an installed 2.9.0 is let through.
bool isInstalledBelowMin(const std::string& minVersion) {
  const auto min = normalizeClientSemver(minVersion);
  if (!min) return false;
  const auto installed = normalizeClientSemver(appVersion()).value_or("0.0.0");
  return appBuildNumberFromSemver(installed) < appBuildNumberFromSemver(*min);
}

std::optional<std::string> parseMinFromUpdateRequiredError(const ApiException& failure) {
  if (failure.status() != 426 || !failure.response || !failure.response->data.is_object()) return std::nullopt;
  const auto& body = failure.response->data;
  // A missing or null code is accepted; any other value must match, so a 426 sent for another
  // reason does not close the gate.
  if (auto code = body.find("code"); code != body.end() && !code->is_null()) {
    if (textOf(*code) != "CLIENT_UPDATE_REQUIRED") return std::nullopt;
  }
  auto min = body.find("minClientVersion");
  if (min == body.end()) return std::nullopt;
  return normalizeClientSemver(textOf(*min));
}

void notifyClientCutoffFromApiError(const ApiException& failure) {
  if (auto* live = liveCutoff(); live && live->mounted()) live->applyFromApiError(failure);
}

ClientCutoffState ClientCutoffNotifier::build() {
  liveCutoff() = this;
  ref().onDispose([this] {
    // A newer notifier may have registered itself before this one is disposed; its pointer must
    // stay.
    if (liveCutoff() == this) liveCutoff() = nullptr;
  });
  ref().listen(appFeatureFlagsProvider, [this](const AppFeatureFlags*, const AppFeatureFlags& flags) {
    applyMinClientVersion(flags.minClientVersion);
  });
  ref().listen(sessionProvider, [this](const SessionState* prev, const SessionState& next) {
    // Only the step into ready or signed in counts, with no previous state taken as neither. Other
    // session changes cause no request.
    const bool becameReady = next.ready() && (!prev || !prev->ready());
    const bool signedIn = next.loggedIn() && (!prev || !prev->loggedIn());
    if (becameReady || signedIn) refreshPublicPolicy().detach();
  });
  auto alive = lifetime();
  platform::postToMain([this, alive] {
    if (alive.expired() || !mounted()) return;
    start().detach();
  });
  return {};
}

// The stored minimum is applied first, so the gate can close before any network answer. The flags
// are read last because the listener in build() reports only later changes; a missing minimum
// there is skipped here, so that default flags do not clear what was just restored.
platform::Task<void> ClientCutoffNotifier::start() {
  restorePersisted();
  auto policy = refreshPublicPolicy();
  co_await platform::guarded(*this, std::move(policy));
  const auto& flags = ref().read(appFeatureFlagsProvider);
  if (flags.minClientVersion) applyMinClientVersion(flags.minClientVersion);
}

void ClientCutoffNotifier::applyFromApiError(const ApiException& failure) {
  if (auto min = parseMinFromUpdateRequiredError(failure)) applyMinClientVersion(min);
}

void ClientCutoffNotifier::applyMinClientVersion(const std::optional<std::string>& raw) {
  const auto min = normalizeClientSemver(raw);
  if (!min) {
    // With nothing to clear, neither the listeners nor the preferences are touched.
    if (!state().active && !state().minVersion) return;
    setState({});
    persist(std::nullopt);
    return;
  }
  const bool active = isInstalledBelowMin(*min);
  if (state().active == active && state().minVersion == min) return;
  setState({active, min});
  // Only a minimum that blocks is kept. With 2.8.0 installed and a minimum of 2.9.0 the gate
  // closes and "2.9.0" is stored; after an update to 2.9.0 the next start restores it, finds it
  // inactive and removes the entry.
  persist(active ? min : std::nullopt);
}

platform::Task<void> ClientCutoffNotifier::refreshPublicPolicy() {
  if (policyRunning_) co_return;
  auto api = ref().read(apiProvider);
  if (!api || api->baseUrl().empty()) co_return;
  policyRunning_ = true;
  std::optional<nlohmann::json> body;
  try {
    auto get = apiGet(*api, "/api/app-config/client-policy");
    auto r = co_await platform::guarded(*this, std::move(get));
    body = std::move(r.data);
  } catch (...) {
  }
  policyRunning_ = false;
  // A failed request or a body that is not an object leaves the gate as it is. An object without a
  // minimum is an answer, and it clears the gate below.
  if (!body || !body->is_object()) co_return;
  auto it = body->find("minClientVersion");
  applyMinClientVersion(it == body->end() ? std::nullopt : textOf(*it));
}

void ClientCutoffNotifier::persist(const std::optional<std::string>& version) {
  // The state is already set when this runs, so a failure here costs only the memory across
  // restarts.
  try {
    auto& prefs = platform::prefs::Preferences::instance();
    if (version) prefs.setString(kClientCutoffPrefKey, *version);
    else prefs.remove(kClientCutoffPrefKey);
  } catch (const std::exception& e) {
    g_message("client cutoff prefs save failed: %s", e.what());
  }
}

void ClientCutoffNotifier::restorePersisted() {
  try {
    auto stored = platform::prefs::Preferences::instance().getString(kClientCutoffPrefKey);
    if (!stored || !normalizeClientSemver(*stored)) return;
    // Goes through the comparison again instead of restoring an active state directly, since the
    // installed version may have changed since it was stored.
    applyMinClientVersion(stored);
  } catch (const std::exception& e) {
    g_message("client cutoff prefs load failed: %s", e.what());
  }
}

const platform::state::NotifierProvider<ClientCutoffNotifier> clientCutoffProvider({.name = "clientCutoffProvider"});

}  // namespace vantrel
