/*
 * Keeps a bounded list of faults, newest first, merges repeats into one entry, stores the list in
 * the preferences and uploads what has not been sent yet. Reports come in through record or the
 * three typed recorders, which drop noise; scheduleRecord then masks them and recordInternal
 * merges them. Until load() has run, reports are shown but also queued, and load() replays the
 * queue over the stored entries. From then on a recorded issue is persisted, arms the delayed
 * upload and notifies the listeners. Whether an entry needs sending follows from its count and the
 * count last sent under its id.
 */
#include "application/core/diagnostics/device_issue_log.h"

#include <glib.h>

#include <algorithm>
#include <functional>

#include "application/core/diagnostics/device_issue_filters.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/photo_manager_errors.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using platform::prefs::Preferences;

// Names the same two sources as deviceIssueIsActionable, which feeds the user's count; the two
// lists have to change together. It is asked on recording, on reading the storage and before an
// upload, so an entry stored under such a source disappears on loading.
bool isActionableSource(const std::string& source) {
  return source != "slow_frame" && source != "stuck_offline_escalation";
}

// A text of nothing but blanks becomes empty, which recordInternal takes as nothing to record.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}

Timestamp nowMs() { return std::chrono::floor<std::chrono::milliseconds>(nowTimestamp()); }

// Errors that say nothing about a fault: cancellations and the like.
bool isBenign(const std::exception& e) {
  // An ApiException is settled by its kind alone; its text does not reach the photo library check
  // below.
  if (auto* f = dynamic_cast<const ApiException*>(&e)) {
    return f->kind == platform::http::FailureKind::cancelled;
  }
  if (dynamic_cast<const platform::OperationCancelled*>(&e) != nullptr) return true;
  // An asset removed meanwhile, a thumbnail the photo library could not make: expected noise.
  return isBenignPhotoManagerFailure(PhotoManagerFailure{.text = e.what()});
}

// Absent and malformed both give no time, and `bad` tells them apart. It is set but never cleared
// here, so one flag can collect the outcome of several calls.
std::optional<Timestamp> timeAt(const json& j, const char* key, bool& bad) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    bad = true;
    return std::nullopt;
  }
  auto t = parseIsoTimeInRange(it->get<std::string>());
  if (!t) bad = true;
  return t;
}

}  // namespace

ordered_json IssueLogEntry::toJson() const {
  ordered_json j;
  j["id"] = id;
  j["at"] = formatIsoTime(at);
  j["lastAt"] = formatIsoTime(lastAt);
  j["count"] = count;
  j["source"] = source;
  j["message"] = message;
  j["stack"] = stack;
  j["context"] = context;
  j["telemetry"] = telemetry;
  // Left out while unset; timeAt reads the missing key back as no time.
  if (reportedAt) j["reportedAt"] = formatIsoTime(*reportedAt);
  return j;
}

// An absent or null field takes a default, but a field of the wrong type rejects the whole entry.
// Only `at` is required; an entry without `lastAt` is taken as seen once, at `at`.
std::optional<IssueLogEntry> IssueLogEntry::fromJson(const json& j) {
  if (!j.is_object()) return std::nullopt;
  bool bad = false;
  IssueLogEntry e;
  const auto at = timeAt(j, "at", bad);
  if (!at || bad) return std::nullopt;
  e.at = *at;
  e.lastAt = timeAt(j, "lastAt", bad).value_or(*at);
  e.reportedAt = timeAt(j, "reportedAt", bad);
  if (bad) return std::nullopt;
  auto text = [&](const char* key, const char* fallback) -> std::optional<std::string> {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::string(fallback);
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto id = text("id", ""), source = text("source", "unknown"), message = text("message", ""), stack = text("stack", "");
  if (!id || !source || !message || !stack) return std::nullopt;
  e.id = *id;
  e.source = *source;
  // Masked again on the way in, so a stored text that was never masked does not get back into the
  // list as it was.
  e.message = maskSecrets(*message);
  e.stack = maskSecrets(*stack);
  if (const auto c = j.find("count"); c != j.end() && !c->is_null()) {
    if (!c->is_number_integer()) return std::nullopt;
    // A stored 0 or -3 becomes 1, because an entry stands for at least one occurrence and
    // needsUpload compares counts from 0 upwards.
    e.count = std::max(1, c->get<int>());
  }
  for (const char* key : {"context", "telemetry"}) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) continue;
    if (!it->is_object()) return std::nullopt;
    ordered_json value = ordered_json::parse(it->dump());
    maskSecretsIn(value);
    (std::string(key) == "context" ? e.context : e.telemetry) = std::move(value);
  }
  return e;
}

// Unlike the stored form it calls the first time `firstAt` and leaves out `reportedAt`. The count
// is the running total, not the increase since the last upload.
ordered_json IssueLogEntry::toReportPayload() const {
  ordered_json j;
  j["id"] = id;
  j["source"] = source;
  j["message"] = message;
  j["stack"] = stack;
  j["count"] = count;
  j["firstAt"] = formatIsoTime(at);
  j["lastAt"] = formatIsoTime(lastAt);
  j["context"] = context;
  j["telemetry"] = telemetry;
  return j;
}

DeviceIssueLog::DeviceIssueLog() = default;

DeviceIssueLog& DeviceIssueLog::instance() {
  static DeviceIssueLog log;
  return log;
}

bool DeviceIssueLog::isQuietPath(const std::string& path) const {
  // Background syncs that retry on their own, quiet only as they are.
  static const char* const kQuietPaths[] = {"/api/users/me/orlaine-location/sync",
                                            "/api/users/me/orlaine-location/weather", "/api/users/me/timezone",
                                            "/api/tractive/geofences", "/api/tractive/watch"};
  for (const char* p : kQuietPaths)
    if (path == p) return true;
  // The log's own reporting channels never report themselves.
  static const char* const kOwnChannels[] = {kCrashReportsPath, "/api/diagnostic", "/api/ut-debug"};
  // Matched by prefix, so anything below these paths is quiet too. Otherwise a failed upload of
  // the log would create an entry that itself asks for an upload.
  return std::any_of(std::begin(kOwnChannels), std::end(kOwnChannels),
                     [&](const char* p) { return path.rfind(p, 0) == 0; });
}

std::string DeviceIssueLog::formatStack(const std::string& stack) {
  if (stack.size() <= kMaxStackChars) return stack;
  // The limit counts bytes. If the first byte to be dropped is the third of a three-byte
  // character, the cut moves back two and the character goes as a whole; half a character would be
  // invalid UTF-8, on which dump() throws.
  std::size_t cut = kMaxStackChars;
  while (cut > 0 && (static_cast<unsigned char>(stack[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return stack.substr(0, cut) + "\n\u2026 (truncated)";
}

// Two reports are the same fault when source, message with its numbers blurred, and first
// non-blank stack line agree. "Chat 12 failed after 300 ms" and "Chat 7 failed after 45 ms" both
// become "Chat # failed after # ms"; from different first stack lines they remain two entries.
// Digits in the stack line do count.
std::string DeviceIssueLog::fingerprint(const std::string& source, const std::string& message, const std::string& stack) {
  std::string normalized;
  normalized.reserve(message.size());
  for (std::size_t i = 0; i < message.size();) {
    if (message[i] >= '0' && message[i] <= '9') {
      while (i < message.size() && message[i] >= '0' && message[i] <= '9') ++i;
      normalized += '#';
    } else {
      normalized += message[i++];
    }
  }
  normalized = trimmed(normalized);
  std::string firstLine;
  std::size_t start = 0;
  // The "<=" admits a start right at the end, after a final newline or for an empty stack; substr
  // gives an empty line there and the loop ends without a first line.
  while (start <= stack.size()) {
    const auto end = stack.find('\n', start);
    const std::string line = stack.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!trimmed(line).empty()) {
      firstLine = line;
      break;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::string key = source + "|" + normalized + "|" + firstLine;
  // GLib allocates the hex text and leaves it to the caller, hence the copy before g_free.
  gchar* h = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(key.data()), key.size());
  std::string out(h);
  g_free(h);
  return out;
}

// Describes the app at the moment of the call. recordInternal takes it for a new entry only, so
// the snapshot shows the state at the first occurrence and not at the latest.
ordered_json DeviceIssueLog::telemetrySnapshot() const {
  ordered_json t;
  const std::string platform = facts_.platform.empty() ? "linux" : facts_.platform;
  t["appVersion"] = facts_.appVersion;
  t["platform"] = platform;
  t["deviceLabel"] = facts_.deviceLabel.empty() ? platform : facts_.deviceLabel;
  t["clientLabel"] = facts_.clientLabel ? facts_.clientLabel() : std::string();
  t["offline"] = sessionOffline_;
  t["route"] = currentRoute_.empty() ? json(nullptr) : json(currentRoute_);
  if (!visibleChatId_.empty()) t["visibleChatId"] = visibleChatId_;
  t["locale"] = AppLocalizations::of().isHungarian() ? "hu" : "en";
  return t;
}

void DeviceIssueLog::record(const std::string& source, const std::string& message, json context,
                            const std::string& stack) {
  if (!isActionableSource(source)) return;
  const std::string stackText = formatStack(stack);
  if (isBenignSocketTeardown(message, stackText)) return;
  // A context that is not an object, such as null or an array, is replaced by an empty one, since
  // fromJson would reject the entry when it is read back.
  ordered_json ctx = context.is_object() ? ordered_json::parse(context.dump()) : ordered_json::object();
  scheduleRecord({source, message, stackText, std::move(ctx)});
}

// The common gate for all recorders, which is why the checks in record are repeated here. Masking
// has to precede recordInternal for the merging too: messages that differ only in "token=abc" and
// "token=xyz" get the same fingerprint once masked.
void DeviceIssueLog::scheduleRecord(Pending r) {
  if (!isActionableSource(r.source)) return;
  if (isBenignSocketTeardown(r.message, r.stack)) return;
  if (isTransientNetworkFailureMessage(r.message)) return;
  // Nothing secret is kept, shown or uploaded: the texts are masked before they are held.
  r.message = maskSecrets(r.message);
  r.stack = maskSecrets(r.stack);
  maskSecretsIn(r.context);
  // The report goes to both places because load() replaces entries_ with what was stored, and only
  // the queue survives that. The queue is limited to twice kMaxEntries and gives up its oldest
  // report first.
  if (!loaded_) {
    // Kept to be merged into the stored entries once they are read; shown meanwhile.
    if (pending_.size() >= kMaxEntries * 2) pending_.erase(pending_.begin());
    pending_.push_back(r);
  }
  recordInternal(r);
}

void DeviceIssueLog::recordInternal(const Pending& r) {
  const std::string message = trimmed(r.message);
  if (message.empty()) return;
  const std::string fp = fingerprint(r.source, message, r.stack);
  const Timestamp now = nowMs();
  // Compares fingerprints computed from the held texts, not ids, so a stored entry that came
  // without an id still merges.
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const IssueLogEntry& e) { return fingerprint(e.source, e.message, e.stack) == fp; });
  IssueLogEntry entry;
  if (it == entries_.end()) {
    entry.id = fp.substr(0, 16);
    entry.at = entry.lastAt = now;
    entry.source = r.source;
    entry.message = message;
    entry.stack = r.stack;
    entry.context = r.context;
    entry.telemetry = telemetrySnapshot();
  } else {
    // A repeat keeps the id, first time, texts, context and telemetry of the first occurrence;
    // only the count and the last time move on. The entry is taken out here and put back at the
    // front.
    entry = *it;
    entry.count += 1;
    entry.lastAt = now;
    entries_.erase(it);
  }
  entries_.insert(entries_.begin(), std::move(entry));
  // The front holds the latest, so the entries cut off are those that have gone longest without a
  // repeat.
  if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
  // Before loading, persist() would overwrite stored entries that nobody has read yet.
  if (loaded_) {
    persist();
    scheduleUploadFlush();
  }
  changed();
}

// Each entry is stored as its own text, so one that cannot be read is skipped and the rest are
// kept.
std::vector<IssueLogEntry> DeviceIssueLog::readStoredEntries() const {
  std::vector<IssueLogEntry> out;
  const auto list = Preferences::instance().getStringList(kDeviceIssueLogKey);
  if (!list) return out;
  for (const auto& text : *list) {
    auto e = IssueLogEntry::fromJson(platform::http::json::parseOrNull(text));
    if (e && isActionableSource(e->source)) out.push_back(std::move(*e));
  }
  return out;
}

void DeviceIssueLog::persist() {
  std::vector<std::string> list;
  list.reserve(entries_.size());
  for (const auto& e : entries_) list.push_back(e.toJson().dump());
  Preferences::instance().setStringList(kDeviceIssueLogKey, list);
}

void DeviceIssueLog::load() {
  if (loaded_) return;
  entries_ = readStoredEntries();
  uploadedCounts_.clear();
  // A value that is no number is skipped; its entry then counts as never sent and goes up again.
  if (const auto text = Preferences::instance().getString(kDeviceIssueUploadedKey)) {
    const auto j = platform::http::json::parseOrNull(*text);
    if (j.is_object())
      for (const auto& [id, v] : j.items())
        if (v.is_number()) uploadedCounts_[id] = static_cast<int>(v.get<double>());
  }
  // Set before the replay, so that a report made by a listener meanwhile is recorded directly and
  // does not join the queue again.
  loaded_ = true;
  const auto queued = std::move(pending_);
  pending_.clear();
  for (const auto& r : queued) recordInternal(r);
  persist();
  changed();
  // A start with nothing to send arms no timer.
  if (std::any_of(entries_.begin(), entries_.end(), [this](const IssueLogEntry& e) { return needsUpload(e); }))
    scheduleUploadFlush();
}

// Merges what the storage holds now into the list in memory, for the case that both have moved on
// separately.
void DeviceIssueLog::reloadFromStorage() {
  auto stored = readStoredEntries();
  if (!loaded_) {
    load();
    return;
  }
  std::vector<IssueLogEntry> kept;
  // Entries with the same id are copies of one record, so their counts are not added: held 3 and
  // stored 5 gives 5. The copy that is newer or has the higher count replaces the other as a
  // whole.
  auto take = [&](const IssueLogEntry& e) {
    if (!isActionableSource(e.source)) return;
    auto held = std::find_if(kept.begin(), kept.end(), [&](const IssueLogEntry& k) { return k.id == e.id; });
    if (held == kept.end()) {
      kept.push_back(e);
    } else if (held->lastAt < e.lastAt || held->count < e.count) {
      *held = e;
    }
  };
  for (const auto& e : entries_) take(e);
  for (const auto& e : stored) take(e);
  // Restores the newest-first order before the cut below; on equal times the entries from memory
  // stay in front.
  std::stable_sort(kept.begin(), kept.end(), [](const IssueLogEntry& a, const IssueLogEntry& b) { return a.lastAt > b.lastAt; });
  if (kept.size() > kMaxEntries) kept.resize(kMaxEntries);
  entries_ = std::move(kept);
  persist();
  changed();
}

// Ids that are not in the list are ignored, and without a match nothing is written or announced.
// The mark is separate from the sent counts and does not hold back an upload.
void DeviceIssueLog::markReported(const std::set<std::string>& ids) {
  bool any = false;
  const Timestamp now = nowMs();
  for (auto& e : entries_) {
    if (ids.count(e.id)) {
      e.reportedAt = now;
      any = true;
    }
  }
  if (!any) return;
  if (loaded_) persist();
  changed();
}

void DeviceIssueLog::clear() {
  entries_.clear();
  // The ids come from the fingerprint, so the same fault returns under its old id with count 1. A
  // remembered sent count of 5 would hold back its upload until the sixth occurrence.
  uploadedCounts_.clear();
  if (loaded_) {
    auto& prefs = Preferences::instance();
    prefs.remove(kDeviceIssueLogKey);
    prefs.remove(kDeviceIssueUploadedKey);
  }
  changed();
}

// Takes a source that is asked for the sender at each flush and may answer with none. Setting a
// source arms no timer; an empty one cancels the pending upload.
void DeviceIssueLog::setUploadSender(std::function<CrashReportSend()> source) {
  uploadSender_ = std::move(source);
  if (!uploadSender_) uploadTimer_.cancel();
}

// With 3 sent and a count of 5 the entry is due; after a successful upload the sent count is 5 and
// it rests until the next repeat. An id without a sent count starts from 0.
bool DeviceIssueLog::needsUpload(const IssueLogEntry& e) const {
  if (!isActionableSource(e.source)) return false;
  const auto it = uploadedCounts_.find(e.id);
  return e.count > (it == uploadedCounts_.end() ? 0 : it->second);
}

void DeviceIssueLog::scheduleUploadFlush() {
  uploadTimer_ = platform::Timer::once(kUploadDelay, [this] { flushUploads().detach(); });
}

platform::Task<void> DeviceIssueLog::flushUploads() {
  // uploading_ admits one flush at a time, as others may start while this one is suspended in the
  // send below.
  if (uploading_ || !loaded_ || !uploadSender_) co_return;
  CrashReportSend send = uploadSender_();
  if (!send) co_return;
  std::vector<std::pair<std::string, int>> batch;
  ordered_json items = ordered_json::array();
  for (const auto& e : entries_) {
    if (!needsUpload(e)) continue;
    // The count is noted as it is sent. If the entry rises from 4 to 5 during the upload, 4 is
    // remembered and the entry remains due.
    batch.emplace_back(e.id, e.count);
    items.push_back(e.toReportPayload());
    if (batch.size() >= kUploadBatch) break;
  }
  if (batch.empty()) co_return;
  uploading_ = true;
  ordered_json body;
  body["entries"] = std::move(items);
  bool ok = false;
  try {
    auto sending = send(body.dump());
    co_await std::move(sending);
    ok = true;
  } catch (...) {
    // Silent: the next flush tries again.
  }
  // After a failure the sent counts stay as they were, so the same entries are still due.
  if (ok) {
    for (const auto& [id, count] : batch) uploadedCounts_[id] = count;
    persistUploadedCounts();
  }
  uploading_ = false;
  // Catches entries beyond the batch limit, repeats that came in during the send, and a failed
  // batch, which is thus tried again after the delay as long as a sender source is set.
  if (uploadSender_ && std::any_of(entries_.begin(), entries_.end(), [this](const IssueLogEntry& e) { return needsUpload(e); }))
    scheduleUploadFlush();
}

void DeviceIssueLog::persistUploadedCounts() {
  try {
    // Forgets the counts of entries that have left the list, also when it was cleared during the
    // send. Such a fault starts again at count 1 and must not be measured against an old number.
    std::erase_if(uploadedCounts_, [this](const auto& kv) {
      return std::none_of(entries_.begin(), entries_.end(), [&](const IssueLogEntry& e) { return e.id == kv.first; });
    });
    json j = json::object();
    for (const auto& [id, n] : uploadedCounts_) j[id] = n;
    Preferences::instance().setString(kDeviceIssueUploadedKey, j.dump());
  } catch (...) {
  }
}

// Leaves the listeners, the device facts and the stored preferences alone; a following load()
// reads the storage again.
void DeviceIssueLog::resetForTesting() {
  entries_.clear();
  pending_.clear();
  loaded_ = false;
  uploadedCounts_.clear();
  uploadTimer_.cancel();
  uploading_ = false;
  uploadSender_ = {};
  visibleChatId_.clear();
  sessionOffline_ = airplaneMode_ = false;
  currentRoute_.clear();
  changed();
}

// Each listener gets a fresh, higher number, so removing an id late cannot hit a listener that was
// added afterwards.
int DeviceIssueLog::addChangeListener(std::function<void()> listener) {
  listeners_.emplace_back(++nextListener_, std::move(listener));
  return nextListener_;
}

void DeviceIssueLog::removeChangeListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void DeviceIssueLog::changed() {
  // A listener may remove itself (or another) while it runs.
  const auto listeners = listeners_;
  // Runs over the copy, so a listener removed during the round is still called in it, and one
  // added waits for the next change.
  for (const auto& [id, fn] : listeners) {
    if (fn) fn();
  }
}

void DeviceIssueLog::recordApiError(const platform::http::RequestFailure& f) {
  try {
    auto& log = instance();
    if (f.request.extraIsTrue("pausedReject") || f.request.extraIsTrue("silentApiError")) return;
    const std::string path = requestApiPath(f);
    if (log.isQuietPath(path)) return;
    if (isSilentApiRequest(f)) return;
    if (isTransientNetworkError(f)) return;
    // Without a response the status is 0 and falls under the limit below, so only answers of 500
    // and above become entries.
    const int status = f.response ? f.response->status : 0;
    if (status < 500) return;
    ordered_json ctx;
    ctx["path"] = path;
    ctx["method"] = platform::http::methodName(f.request.method);
    ctx["statusCode"] = status;
    ctx["type"] = platform::http::failureKindName(f.kind);
    if (log.sessionOffline_) ctx["sessionOffline"] = true;
    if (log.airplaneMode_) ctx["airplaneMode"] = true;
    // The caller's path without its query: the full URL may carry a token.
    const std::string message = std::string(platform::http::methodName(f.request.method)) + " " + path + " \u2192 " +
                                std::to_string(status) + (f.message.empty() ? "" : " (" + f.message + ")");
    // There is no stack, so the fingerprint rests on the message, whose digits are blurred: a 500
    // and a 503 with the same method, path and text merge into one entry, and its context keeps
    // the status of the first.
    log.scheduleRecord({"api_error", message, {}, std::move(ctx)});
  } catch (...) {
    // The issue log never fails its caller.
  }
}

void DeviceIssueLog::recordZoneError(const std::exception_ptr& error, const std::string& stack) {
  try {
    if (!error) return;
    auto& log = instance();
    std::string text;
    ordered_json ctx = ordered_json::object();
    if (!log.visibleChatId_.empty()) ctx["visibleChatId"] = log.visibleChatId_;
    try {
      // Rethrown to learn the type. Handlers are tried in order, so ApiException stands before the
      // general one and can add path, method and status to the context.
      std::rethrow_exception(error);
    } catch (const ApiException& f) {
      if (f.kind == platform::http::FailureKind::cancelled || isSilentApiRequestForZone(f)) return;
      text = f.what();
      ctx["path"] = requestApiPath(f);
      ctx["method"] = platform::http::methodName(f.request.method);
      // Null when no answer came; unlike recordApiError, this path does not demand a status of 500
      // or above.
      ctx["statusCode"] = f.response ? json(f.response->status) : json(nullptr);
    } catch (const std::exception& e) {
      if (isBenign(e)) return;
      text = e.what();
    } catch (...) {
      text = "unknown exception";
    }
    if (isTransientNetworkFailureMessage(text) || isExpectedMissingMediaTempFile({}, text)) return;
    const std::string stackText = formatStack(stack);
    if (isBenignSocketTeardown(text, stackText)) return;
    log.scheduleRecord({"zone_error", text, stackText, std::move(ctx)});
  } catch (...) {
  }
}

void DeviceIssueLog::recordFrameworkError(const FrameworkErrorDetails& d) {
  try {
    auto& log = instance();
    // The call also opens and reads the quiet periods of the filter, so it must be made once per
    // report: a second call would find a null assertion already announced and drop it.
    if (isBenignToolkitMessage(d.library, d.exceptionText, std::chrono::steady_clock::now())) return;
    ordered_json ctx;
    ctx["library"] = d.library.empty() ? json(nullptr) : json(d.library);
    if (!d.context.empty()) ctx["context"] = d.context;
    if (!log.visibleChatId_.empty()) ctx["visibleChatId"] = log.visibleChatId_;
    log.scheduleRecord({"toolkit_error", d.exceptionText, formatStack(d.stack), std::move(ctx)});
  } catch (...) {
  }
}

}  // namespace vantrel
