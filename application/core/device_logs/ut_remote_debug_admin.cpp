/*
 * Lists, opens and deletes debug sessions through the /api/ut-debug endpoints. load() turns the
 * server's answer into a single state record, and both build() and refresh() use it. fetchDetail()
 * hands one session with its events to the caller without touching the state, while
 * deleteSession() deletes on the server first and then edits the held record. The helpers at the
 * top read optional JSON fields and form the display texts.
 */
#include "application/core/device_logs/ut_remote_debug_admin.h"

#include <glib.h>

#include <stdexcept>

#include "application/core/data/state_io.h"
#include "application/core/transport/api_client.h"
#include "platform/async/guarded.h"
#include "platform/http/request.h"

namespace vantrel {

namespace {

using nlohmann::json;

// A value that is not a text is kept as its JSON form, so a numeric id 42 becomes "42". Absent and
// null are none.
std::optional<std::string> textAt(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// A missing, non-text or unreadable time is none, and does not fail the session.
std::optional<Timestamp> timeAt(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return parseIsoTimeInRange(it->get<std::string>());
}

std::string localSeconds(Timestamp t) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  GDateTime* utc = g_date_time_new_from_unix_utc(secs);
  GDateTime* local = g_date_time_to_local(utc);
  gchar* s = g_date_time_format(local, "%Y-%m-%d %H:%M:%S");
  // g_date_time_format returns null on failure, which gives an empty text. The result is copied
  // because g_free releases it next.
  std::string out = s ? s : "";
  g_free(s);
  g_date_time_unref(local);
  g_date_time_unref(utc);
  return out;
}

// Whole floating-point numbers lose their fraction: 1080.0 reads "1080", where dump() would give
// "1080.0". A value such as 1.5 goes through dump() unchanged.
std::string valueText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (d == static_cast<double>(static_cast<std::int64_t>(d))) return std::to_string(static_cast<std::int64_t>(d));
  }
  return v.dump();
}

}  // namespace

UtRemoteDebugSessionSummary UtRemoteDebugSessionSummary::fromJson(const json& j) {
  UtRemoteDebugSessionSummary s;
  s.sessionId = textAt(j, "sessionId").value_or("");
  s.deviceLabel = textAt(j, "deviceLabel");
  s.appVersion = textAt(j, "appVersion");
  s.platform = textAt(j, "platform");
  s.clientLabel = textAt(j, "clientLabel");
  s.firstAt = timeAt(j, "firstAt");
  s.lastAt = timeAt(j, "lastAt");
  if (const auto it = j.find("eventCount"); it != j.end() && !it->is_null()) {
    // Stricter than the other fields: an absent or null count keeps the default, but a count of
    // another type throws, and as load() does not catch it, the whole list fails with it.
    if (!it->is_number()) throw std::invalid_argument("ut-debug session: eventCount is not a number");
    // Read as a double so that 12 and 12.0 both give 12; a fraction is cut off.
    s.eventCount = static_cast<std::int64_t>(it->get<double>());
  }
  if (const auto it = j.find("snapshot"); it != j.end() && it->is_object()) s.snapshot = *it;
  return s;
}

// Joins what is known and skips the rest. Version "2.1", a size of 1080.0 by 720 and three events,
// with nothing else set, give "2.1 · size 1080×720 · 3 events".
std::string UtRemoteDebugSessionSummary::subtitle() const {
  std::vector<std::string> parts;
  if (appVersion) parts.push_back(*appVersion);
  if (deviceLabel) parts.push_back(*deviceLabel);
  const auto media = snapshot.find("mediaQuery");
  if (media != snapshot.end() && media->is_object()) {
    const auto size = media->find("size");
    if (size != media->end() && size->is_object() && size->contains("w") && size->contains("h"))
      parts.push_back("size " + valueText((*size)["w"]) + "\u00d7" + valueText((*size)["h"]));
    if (const auto dpr = media->find("dpr"); dpr != media->end()) parts.push_back("dpr " + valueText(*dpr));
  }
  const auto env = snapshot.find("env");
  if (env != snapshot.end() && env->is_object()) {
    for (const auto& [key, label] : {std::pair{"FORM_FACTOR", "FORM="}, std::pair{"GDK_SCALE", "GDK="},
                                     std::pair{"GTK_IM_MODULE", "IM="}})
      if (const auto v = env->find(key); v != env->end() && !v->is_null()) parts.push_back(label + valueText(*v));
  }
  parts.push_back(std::to_string(eventCount) + " events");
  if (lastAt) parts.push_back(localSeconds(*lastAt));
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " \u00b7 ") + p;
  return out;
}

// The ordered type writes the keys in the order they are assigned here, and unset texts and times
// appear as null instead of being left out.
std::string UtRemoteDebugSessionDetail::prettyJson() const {
  nlohmann::ordered_json s;
  auto opt = [](const std::optional<std::string>& v) { return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(); };
  auto time = [](const std::optional<Timestamp>& t) { return t ? nlohmann::ordered_json(formatIsoTime(*t)) : nlohmann::ordered_json(); };
  s["sessionId"] = session.sessionId;
  s["deviceLabel"] = opt(session.deviceLabel);
  s["appVersion"] = opt(session.appVersion);
  s["platform"] = opt(session.platform);
  s["clientLabel"] = opt(session.clientLabel);
  s["firstAt"] = time(session.firstAt);
  s["lastAt"] = time(session.lastAt);
  s["eventCount"] = session.eventCount;
  // Goes through text to change from the plain to the ordered JSON type. Keys inside the snapshot
  // come out sorted, since the plain type holds them that way.
  s["snapshot"] = nlohmann::ordered_json::parse(session.snapshot.dump());
  nlohmann::ordered_json all;
  all["session"] = std::move(s);
  all["events"] = nlohmann::ordered_json::array();
  for (const auto& e : events) all["events"].push_back(nlohmann::ordered_json::parse(e.dump()));
  return all.dump(2);
}

platform::Task<RecordVector<UtRemoteDebugAdminState>> UtRemoteDebugAdminNotifier::build() { return load(); }

platform::Task<RecordVector<UtRemoteDebugAdminState>> UtRemoteDebugAdminNotifier::load() {
  auto api = requireApi(ref());
  std::vector<std::pair<std::string, std::string>> query = {{"limit", "100"}};
  auto res = co_await apiGet(*api, "/api/ut-debug", std::move(query));
  UtRemoteDebugAdminState s;
  const json& body = res.data;
  s.enabled = body.is_object() && body.contains("enabled") && body["enabled"].is_boolean() && body["enabled"].get<bool>();
  if (body.is_object() && body.contains("sessions") && body["sessions"].is_array()) {
    for (const auto& item : body["sessions"]) {
      if (!item.is_object()) continue;
      auto summary = UtRemoteDebugSessionSummary::fromJson(item);
      // A session without an id is left out, because opening and deleting both address a session
      // by its id.
      if (!summary.sessionId.empty()) s.sessions.push_back(std::move(summary));
    }
  }
  // The state type is a list, so the single record is wrapped in a list of one; deleteSession()
  // relies on this when it takes the front element.
  co_return RecordVector<UtRemoteDebugAdminState>{std::vector<UtRemoteDebugAdminState>{std::move(s)}};
}

// Shows loading, then either the new record or the error. The mounted() checks keep a late result
// from being set on a disposed notifier.
platform::Task<void> UtRemoteDebugAdminNotifier::refresh() {
  setState(platform::state::AsyncValue<RecordVector<UtRemoteDebugAdminState>>::loading());
  try {
    auto next = co_await platform::guarded(*this, load());
    if (mounted()) setData(std::move(next));
  } catch (const platform::OperationCancelled&) {
    throw;
  } catch (...) {
    if (mounted()) setState(platform::state::AsyncValue<RecordVector<UtRemoteDebugAdminState>>::error(std::current_exception()));
  }
}

platform::Task<UtRemoteDebugSessionDetail> UtRemoteDebugAdminNotifier::fetchDetail(std::string sessionId) {
  auto api = requireApi(ref());
  auto res = co_await apiGet(*api, "/api/ut-debug/" + platform::http::pathSegment(sessionId));
  // An answer without a session object is an error for the caller; the held list stays as it is.
  if (!res.data.is_object() || !res.data.contains("session") || !res.data["session"].is_object())
    throw std::runtime_error("Session missing");
  const json& session = res.data["session"];
  UtRemoteDebugSessionDetail d;
  d.session = UtRemoteDebugSessionSummary::fromJson(session);
  // The events are read from inside the session object, not from beside it, and entries that are
  // not objects are skipped.
  if (session.contains("events") && session["events"].is_array())
    for (const auto& e : session["events"])
      if (e.is_object()) d.events.push_back(e);
  co_return d;
}

platform::Task<void> UtRemoteDebugAdminNotifier::deleteSession(std::string sessionId) {
  auto api = requireApi(ref());
  // The list is edited only after the server has confirmed; if the request fails, the exception
  // leaves here and the session stays listed.
  co_await platform::guarded(*this, apiDelete(*api, "/api/ut-debug/" + platform::http::pathSegment(sessionId)));
  if (!mounted()) co_return;
  if (const auto* held = state().valueOrNull(); held && !held->empty()) {
    // A copy, because `held` points into the current state; the shortened record is then set as a
    // new value.
    auto next = held->front();
    std::erase_if(next.sessions, [&](const UtRemoteDebugSessionSummary& s) { return s.sessionId == sessionId; });
    setData(RecordVector<UtRemoteDebugAdminState>{std::vector<UtRemoteDebugAdminState>{std::move(next)}});
  }
}

const platform::state::AsyncNotifierProvider<UtRemoteDebugAdminNotifier> utRemoteDebugAdminProvider(
    {.name = "utRemoteDebugAdmin"});

}  // namespace vantrel
