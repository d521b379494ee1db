/*
 * Moves the application flags between the server, the preferences and whoever listens to the
 * notifier. The saved copy has to be loaded and handed to setPreloadedAppFeatureFlags() before the
 * notifier is built, because build() returns that value as its first state. After that, a session
 * that is signed in and online brings a socket subscription and a fetch. Fetched, pushed and
 * patched answers pass through fromJson() before they reach the state and the saved copy.
 */
#include "application/core/session/app_feature_flags.h"

#include <glib.h>

#include <regex>

#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_io.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/guarded.h"
#include "platform/async/main_context.h"
#include "platform/json/bounded_json.h"
#include "platform/prefs/preferences.h"

namespace vantrel {
namespace {

// The whole trimmed text has to match: " 2.9.0 " gives "2.9.0", while "2.9", "v2.9.0" and
// "2.9.0-beta" give none, as does a value that is not a string.
std::optional<std::string> versionOf(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  std::string v = trimmedText(it->get<std::string>());
  static const std::regex semver(R"(^\d+\.\d+\.\d+$)");
  if (!std::regex_match(v, semver)) return std::nullopt;
  return v;
}

// A missing key, null, 0 or the text "false" leaves the switch on, so an incomplete answer cannot
// hide a module.
bool switchOf(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return !(it != j.end() && it->is_boolean() && !it->get<bool>());
}

// Outlives the notifiers, so one that is built again starts from this value and not from the flags
// last fetched.
AppFeatureFlags& preloaded() {
  static AppFeatureFlags p;
  return p;
}

// Writes the local copy; the returned task finishes when it is on disk.
platform::Task<void> saveLocalCopy(AppFeatureFlags flags) {
  try {
    auto& prefs = platform::prefs::Preferences::instance();
    prefs.setString(kAppFeatureFlagsPrefKey, flags.toJson().dump());
    co_await prefs.flush();
  } catch (const std::exception& e) {
    g_message("app feature flags cache save failed: %s", e.what());
  }
}

}  // namespace

AppFeatureFlags AppFeatureFlags::fromJson(const nlohmann::json& j) {
  AppFeatureFlags f;
  // Anything but an object gives the defaults: three switches on and no versions.
  if (!j.is_object()) return f;
  f.kittenModuleEnabled = switchOf(j, "kittenModuleEnabled");
  f.issuesUiEnabled = switchOf(j, "issuesUiEnabled");
  f.diagnosticMenuEnabled = switchOf(j, "diagnosticMenuEnabled");
  f.minClientVersion = versionOf(j, "minClientVersion");
  f.liveClientVersion = versionOf(j, "liveClientVersion");
  return f;
}

nlohmann::ordered_json AppFeatureFlags::toJson() const {
  nlohmann::ordered_json j;
  j["kittenModuleEnabled"] = kittenModuleEnabled;
  j["issuesUiEnabled"] = issuesUiEnabled;
  j["diagnosticMenuEnabled"] = diagnosticMenuEnabled;
  // No minimum is written as null, whereas a missing live version leaves its key out; versionOf()
  // reads both back as none.
  j["minClientVersion"] = minClientVersion ? nlohmann::ordered_json(*minClientVersion) : nlohmann::ordered_json(nullptr);
  if (liveClientVersion) j["liveClientVersion"] = *liveClientVersion;
  return j;
}

platform::Task<AppFeatureFlags> loadSavedAppFeatureFlags() {
  try {
    auto text = platform::prefs::Preferences::instance().getString(kAppFeatureFlagsPrefKey);
    if (!text) co_return AppFeatureFlags{};
    auto j = platform::json::tryParse(*text);
    // Thrown to the handler below, so damaged text ends like a failed read: one log line and the
    // defaults.
    if (!j || !j->is_object()) throw std::runtime_error("not a JSON map");
    co_return AppFeatureFlags::fromJson(*j);
  } catch (const std::exception& e) {
    g_message("app feature flags cache load failed: %s", e.what());
    co_return AppFeatureFlags{};
  }
}

void setPreloadedAppFeatureFlags(AppFeatureFlags flags) { preloaded() = std::move(flags); }

AppFeatureFlags AppFeatureFlagsNotifier::build() {
  // The push handler captures this notifier, so the subscription must not outlive it.
  ref().onDispose([this] { pushes_ = {}; });
  ref().listen(sessionProvider, [this](const SessionState*, const SessionState& next) {
    onSession(next.loggedIn(), next.offline);
  });
  if (signedInAndOnline()) {
    auto alive = lifetime();
    // Put off until build() has returned its state, which both calls may compare or replace. The
    // notifier can be gone by the time the main loop gets here, hence the check before any member
    // is used.
    platform::postToMain([this, alive] {
      if (alive.expired() || !mounted()) return;
      bindRealtime();
      refreshFromServer().detach();
    });
  }
  return preloaded();
}

bool AppFeatureFlagsNotifier::signedInAndOnline() {
  const SessionState& s = ref().read(sessionProvider);
  return s.loggedIn() && !s.offline;
}

void AppFeatureFlagsNotifier::onSession(bool signedIn, bool offline) {
  if (signedIn && !offline) {
    bindRealtime();
    refreshFromServer().detach();
  } else if (!signedIn) {
    // Being offline while still signed in keeps the subscription; signing out is what ends it.
    pushes_ = {};
  }
}

void AppFeatureFlagsNotifier::bindRealtime() {
  // onSession() comes here on each change of an online session; without this check it would
  // subscribe anew every time.
  if (pushes_.isActive()) return;
  auto socket = ref().read(socketProvider);
  if (!socket) return;
  pushes_ = socket->events(kAppConfigUpdated).listen([this](const nlohmann::json& payload) {
    auto next = AppFeatureFlags::fromJson(payload);
    // An equal push causes neither a notification nor a write to disk.
    if (next == state()) return;
    setState(next);
    saveLocalCopy(next).detach();
  });
}

platform::Task<void> AppFeatureFlagsNotifier::refreshFromServer() {
  if (refreshing_ || !signedInAndOnline()) co_return;
  auto api = ref().read(apiProvider);
  if (!api) co_return;
  // Set before the first suspension, so a call that arrives while this one still waits for the
  // first frame or the answer returns at once.
  refreshing_ = true;
  try {
    co_await platform::guarded(*this, afterHomeFirstFrame());
    auto request = apiGet(*api, "/api/app-config");
    auto res = co_await platform::guarded(*this, std::move(request));
    if (res.data.is_object()) {
      auto next = AppFeatureFlags::fromJson(res.data);
      // Listeners hear only of a real change, but the copy is saved either way, which also
      // replaces a missing or damaged one.
      if (next != state()) setState(next);
      auto save = saveLocalCopy(next);
      co_await platform::guarded(*this, std::move(save));
    }
  } catch (const std::exception&) {
    // The configuration in force stays as it was.
  }
  refreshing_ = false;
}

platform::Task<AppFeatureFlags> AppFeatureFlagsNotifier::patch(nlohmann::json changes) {
  auto api = ref().read(apiProvider);
  if (!api) throw std::runtime_error("Not signed in");
  // Not guarded: the caller gets the new flags, and the local copy is saved, even when this
  // notifier went away meanwhile; only publishing them is its part.
  auto alive = lifetime();
  auto request = apiPatch(*api, "/api/admin/feature-flags", std::move(changes));
  auto res = co_await std::move(request);
  // Leaves before the state or the saved copy is touched, so the flags in force remain.
  if (!res.data.is_object()) throw std::runtime_error("Unexpected answer");
  auto next = AppFeatureFlags::fromJson(res.data);
  if (!alive.expired() && mounted()) setState(next);
  co_await saveLocalCopy(next);
  co_return next;
}

const platform::state::NotifierProvider<AppFeatureFlagsNotifier> appFeatureFlagsProvider({.name = "appFeatureFlags"});

}  // namespace vantrel
