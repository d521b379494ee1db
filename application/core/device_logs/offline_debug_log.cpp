/*
 * Collects connectivity events in a bounded list and writes the whole list to the preferences at
 * each addition. build() starts empty and posts load(), which reads the stored entries and then
 * sets active_; until then the listener and the record methods drop what arrives. Offline changes
 * come from the session listener, while the bootstrap provider routes the session, composer and
 * socket hooks to the notifier. All additions meet in append().
 */
#include "application/core/device_logs/offline_debug_log.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "application/core/chat/send_diagnostics.h"
#include "application/core/diagnostics/device_issue_filters.h"
#include "application/core/diagnostics/session_connectivity_log.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "platform/async/main_context.h"
#include "platform/prefs/preferences.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

using nlohmann::json;
using platform::prefs::Preferences;

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes outside ASCII can have as plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Only the text is lowered, so the words passed in must already be lower case.
bool holdsAny(const std::string& text, std::initializer_list<const char*> words) {
  const std::string l = lower(text);
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return l.find(w) != std::string::npos; });
}

Timestamp nowMs() { return std::chrono::floor<std::chrono::milliseconds>(nowTimestamp()); }

}  // namespace

nlohmann::ordered_json OfflineDebugLogEntry::toJson() const {
  nlohmann::ordered_json j;
  j["at"] = formatIsoTime(at);
  j["wentOffline"] = wentOffline;
  if (detail) j["detail"] = *detail;
  return j;
}

std::optional<OfflineDebugLogEntry> OfflineDebugLogEntry::fromJson(const json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto at = j.find("at");
  if (at == j.end() || !at->is_string()) return std::nullopt;
  const auto t = parseIsoTimeInRange(at->get<std::string>());
  if (!t) return std::nullopt;
  OfflineDebugLogEntry e{*t, true, std::nullopt};
  if (const auto w = j.find("wentOffline"); w != j.end() && !w->is_null()) {
    // A wrong type rejects the whole entry, while null counts as absent.
    if (!w->is_boolean()) return std::nullopt;
    e.wentOffline = w->get<bool>();
  }
  if (const auto d = j.find("detail"); d != j.end() && !d->is_null()) {
    if (!d->is_string()) return std::nullopt;
    e.detail = d->get<std::string>();
  }
  return e;
}

std::vector<OfflineDebugLogEntry> OfflineDebugLogNotifier::build() {
  ref().listen(sessionProvider, [this](const SessionState* previous, const SessionState& next) {
    if (!next.ready() || !next.loggedIn() || !active_) return;
    // Without a previous state this is none, which differs from both true and false, so the first
    // value is passed on; recordSessionOffline still drops it if it is already known.
    const std::optional<bool> before = previous ? std::optional<bool>(previous->offline) : std::nullopt;
    if (before != std::optional<bool>(next.offline)) recordSessionOffline(next.offline);
  });
  auto alive = lifetime();
  // Posted so that load() sets the state after build() has returned its empty list. The notifier
  // may be gone by then, hence the token check before mounted().
  platform::postToMain([this, alive] {
    if (!alive.expired() && mounted()) load();
  });
  return {};
}

void OfflineDebugLogNotifier::load() {
  std::vector<OfflineDebugLogEntry> list;
  if (const auto stored = Preferences::instance().getStringList(kOfflineDebugLogKey)) {
    for (const auto& text : *stored)
      if (auto e = OfflineDebugLogEntry::fromJson(platform::http::json::parseOrNull(text))) list.push_back(std::move(*e));
  }
  const auto& session = ref().read(sessionProvider);
  // Starts from the session's present value, so the state in force at loading is not logged as a
  // change. Without a signed-in session it stays none, which lets the next reported value through
  // whichever it is.
  lastOffline_ = session.ready() && session.loggedIn() ? std::optional<bool>(session.offline) : std::nullopt;
  active_ = true;
  setState(std::move(list));
}

void OfflineDebugLogNotifier::recordSessionOffline(bool offline) {
  if (lastOffline_ == offline) return;
  lastOffline_ = offline;
  append({nowMs(), offline, std::nullopt});
}

void OfflineDebugLogNotifier::recordSessionEvent(const std::string& text) {
  if (!active_) return;
  // The flag is judged on the original text, and only the masked text is stored. "Reconnect
  // failed", for example, is entered as a loss.
  append({nowMs(), holdsAny(text, {"offline", "failed", "invalid"}), maskSecrets(text)});
}

void OfflineDebugLogNotifier::recordComposerSendEvent(const std::string& text, bool isError) {
  if (!active_) return;
  // The wording can mark a loss even when the caller reports no error: "send timeout" with isError
  // false is still one.
  const bool loss = isError || holdsAny(text, {"error", "failed", "timeout", "still active", "not connected"});
  append({nowMs(), loss, maskSecrets(text)});
}

void OfflineDebugLogNotifier::recordSocketEvent(const std::string& text) {
  if (!active_) return;
  append({nowMs(), holdsAny(text, {"error", "disconnect"}), maskSecrets(text)});
}

void OfflineDebugLogNotifier::clear() {
  setState({});
  const auto& session = ref().read(sessionProvider);
  // Keeps the present value as known, so that the emptied log does not at once receive an entry
  // for an unchanged state.
  lastOffline_ = session.offline;
  Preferences::instance().remove(kOfflineDebugLogKey);
}

void OfflineDebugLogNotifier::append(OfflineDebugLogEntry entry) {
  auto next = state();
  next.insert(next.begin(), std::move(entry));
  // With 120 entries held, the insertion makes 121 and the resize drops the last one, which is the
  // oldest.
  if (next.size() > kMaxEntries) next.resize(kMaxEntries);
  // Must precede persist(), which writes what state() holds.
  setState(std::move(next));
  persist();
}

void OfflineDebugLogNotifier::persist() {
  std::vector<std::string> list;
  for (const auto& e : state()) list.push_back(e.toJson().dump());
  Preferences::instance().setStringList(kOfflineDebugLogKey, list);
}

const platform::state::NotifierProvider<OfflineDebugLogNotifier> offlineDebugLogProvider({.name = "offlineDebugLog"});

const platform::state::Provider<OfflineDebugLogBootstrap> offlineDebugLogBootstrapProvider(
    [](platform::state::Ref& ref) {
      ref.watch(offlineDebugLogProvider);
      auto* container = &ref.container();
      // Finds the notifier anew at each call instead of keeping a reference to it. The container
      // has to outlive the hooks that capture this lambda.
      auto log = [container]() -> OfflineDebugLogNotifier& { return platform::state::notifierOf(*container, offlineDebugLogProvider); };
      setSessionConnectivityHook([log](const std::string& text) { log().recordSessionEvent(text); });
      // The stuck-offline escalation writes its line straight into the log.
      setOfflineDebugSessionEventHook([log](const std::string& text) { log().recordSessionEvent(text); });
      setComposerSendHook([log](const std::string& text, bool isError) { log().recordComposerSendEvent(text, isError); });
      if (auto socket = container->read(socketProvider)) {
        socket->onLog = [log](const std::string& line) {
          g_message("[Session] %s", line.c_str());
          log().recordSocketEvent(line);
        };
      }
      // These hooks are set through free functions and capture the container, so they are emptied
      // when the provider goes.
      ref.onDispose([] {
        setSessionConnectivityHook({});
        setOfflineDebugSessionEventHook({});
        setComposerSendHook({});
      });
      return OfflineDebugLogBootstrap{};
    },
    {.name = "offlineDebugLogBootstrap"});

}  // namespace vantrel
