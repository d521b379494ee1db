#include "application/services/diagnostics/ut_remote_debug.h"

#include <glib.h>
#include <unistd.h>

#include <exception>

#include "application/core/common/base64.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/media_urls.h"
#include "application/core/transport/app_version.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/models/common/json_time.h"
#include "application/services/diagnostics/linux_launcher_setup.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "platform/async/errors.h"
#include "platform/http/client.h"
#include "application/core/diagnostics/diagnostic_prefs.h"
#include "platform/prefs/preferences.h"

#ifndef VANTREL_UT_DEBUG_SERVER_URL
#define VANTREL_UT_DEBUG_SERVER_URL "http://127.0.0.1:8787"
#endif

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

json edges(const UtEdges& e) { return json{{"l", e.l}, {"t", e.t}, {"r", e.r}, {"b", e.b}}; }
json sizeOf(const UtViewSize& s) { return json{{"w", s.w}, {"h", s.h}}; }

std::string newSessionId() {
  const auto bytes = e2ecrypto::randomBytes(16);
  return base64UrlEncode(bytes.data(), bytes.size());
}

std::string envOr(const char* name, const char* fallback) {
  const char* v = g_getenv(name);
  return v ? v : fallback;
}

std::string processLocale() {
  const char* const* names = g_get_language_names();
  return names && names[0] ? names[0] : "C";
}

// Valid UTF-8 (the JSON writer refuses anything else), cut to `limit` characters from the start
// or, with `tail`, from the end.
std::string clippedText(const std::string& text, std::size_t limit, bool tail) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = valid;
  g_free(valid);
  const auto length = static_cast<std::size_t>(g_utf8_strlen(out.c_str(), -1));
  if (length <= limit) return out;
  const char* from = tail ? g_utf8_offset_to_pointer(out.c_str(), static_cast<glong>(length - limit)) : out.c_str();
  const char* to = tail ? out.c_str() + out.size() : g_utf8_offset_to_pointer(out.c_str(), static_cast<glong>(limit));
  return std::string(from, to);
}

}  // namespace

UtRemoteDebug& UtRemoteDebug::instance() {
  // Kept to the end of the process: its timers must not outlive the main loop at exit.
  static auto* collector = new UtRemoteDebug();
  return *collector;
}

bool UtRemoteDebug::isTargetDevice() { return isUbuntuTouchSession() || LinuxLauncherSetup::isUbuntuTouchShell(); }

std::string UtRemoteDebug::uploadBaseUrl() {
  const char* env = g_getenv("VANTREL_UT_DEBUG_URL");
  return env && *env ? env : VANTREL_UT_DEBUG_SERVER_URL;
}

UtRemoteDebug::~UtRemoteDebug() { dispose(); }

Task<void> UtRemoteDebug::start() {
  if (started_ || ended_ || !isTargetDevice()) co_return;
  // Nothing leaves the phone until its user turned the telemetry on in the diagnostic menu.
  if (!platform::prefs::Preferences::instance().getBool(kUtFieldTelemetryKey).value_or(false)) co_return;
  started_ = true;
  auto& prefs = platform::prefs::Preferences::instance();
  const auto stored = prefs.getString(kSessionIdKey);
  if (stored && stored->size() >= 8) {
    sessionId_ = *stored;
  } else {
    sessionId_ = newSessionId();
    prefs.setString(kSessionIdKey, *sessionId_);
    auto written = prefs.flush();
    co_await platform::guarded(life_, std::move(written));
  }
  enqueue("startup", json{{"note", "ut_remote_debug_start"}, {"pid", static_cast<long long>(getpid())}});
  auto alive = life_.token();
  flushTimer_ = platform::Timer::periodic(kFlushEvery, [this, alive] {
    if (!alive.expired()) flush().detach();
  });
  stopTimer_ = platform::Timer::once(kSessionLength, [this, alive] {
    if (!alive.expired()) endSession().detach();
  });
}

Task<void> UtRemoteDebug::endSession() {
  enqueue("session_end", json{{"reason", "timeout_3m"}});
  auto sent = flush();
  co_await platform::guarded(life_, std::move(sent));
  dispose();
}

void UtRemoteDebug::dispose() {
  ended_ = true;
  flushTimer_.cancel();
  stopTimer_.cancel();
}

void UtRemoteDebug::enqueue(const std::string& kind, json data) {
  json event = json::object();
  event["at"] = formatIsoTime(std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow()));
  event["kind"] = kind;
  event["data"] = std::move(data);
  queue_.push_back(std::move(event));
  while (queue_.size() > kQueueLimit) queue_.pop_front();
}

json UtRemoteDebug::uploadBody(const std::deque<json>& events) const {
  json body = json::object();
  body["sessionId"] = sessionId_.value_or("");
  body["appVersion"] = appVersionLabel();
  body["platform"] = "linux";
  body["clientLabel"] = "ubuntu-touch";
  body["deviceLabel"] = envOr("FORM_FACTOR", "?") + " · " + envOr("GRID_UNIT_PX", "?") + " · " + processLocale();
  body["events"] = json::array();
  for (const auto& e : events) body["events"].push_back(e);
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (it->value("kind", "") == "snapshot") {
      body["snapshot"] = it->at("data");
      break;
    }
  }
  return body;
}

Task<void> UtRemoteDebug::flush() {
  if (!running() || !isTargetDevice() || !sessionId_ || queue_.empty()) co_return;
  // The batch leaves the queue before the request, so overlapping flushes send disjoint batches.
  std::deque<json> batch;
  batch.swap(queue_);
  const auto count = batch.size();
  std::string failure;
  try {
    auto post = postEvents(uploadBody(batch));
    co_await platform::guarded(life_, std::move(post));
    g_message("UtRemoteDebug: flushed %zu events (%s)", count, sessionId_->c_str());
    co_return;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown error";
  }
  // Back to the front, before what was queued meanwhile; the oldest 80 stay.
  for (auto it = batch.rbegin(); it != batch.rend(); ++it) queue_.push_front(std::move(*it));
  while (queue_.size() > kQueueLimit) queue_.pop_back();
  g_message("UtRemoteDebug flush failed: %s", failure.c_str());
}

Task<void> UtRemoteDebug::postEvents(json body) {
  platform::http::ClientOptions options;
  options.baseUrl = uploadBaseUrl();
  options.connectTimeout = std::chrono::seconds(12);
  options.sendTimeout = std::chrono::seconds(20);
  options.receiveTimeout = std::chrono::seconds(20);
  auto client = std::make_shared<platform::http::Client>(std::move(options));
  platform::http::RequestOptions request;
  request.headers = {{"Content-Type", "application/json"}};
  auto post = client->post("/api/ut-debug", std::move(body), std::move(request));
  co_await std::move(post);
}

void UtRemoteDebug::reportMetrics(const UtMetrics& m) {
  if (!running() || !isTargetDevice()) return;
  const auto now = platform::clock().steadyNow();
  if (lastMetrics_ && now - *lastMetrics_ < kMetricsGap) return;
  lastMetrics_ = now;
  json data = json::object();
  data["reason"] = "didChangeMetrics";
  data["size"] = sizeOf(m.size);
  data["dpr"] = m.dpr;
  data["textScale"] = m.textScale;
  data["viewInsets"] = edges(m.viewInsets);
  data["viewPadding"] = edges(m.viewPadding);
  data["padding"] = edges(m.padding);
  data["boldText"] = m.boldText;
  data["platformBrightness"] = m.darkBrightness ? "dark" : "light";
  enqueue("metrics", std::move(data));
}

void UtRemoteDebug::reportFocus(const std::string& field, bool hasFocus, UtViewSize size, UtEdges viewInsets,
                                UtEdges viewPadding, double dpr) {
  if (!running() || !isTargetDevice()) return;
  const auto now = platform::clock().steadyNow();
  if (lastFocus_ && now - *lastFocus_ < kFocusGap) return;
  lastFocus_ = now;
  json data = json::object();
  data["field"] = field;
  data["hasFocus"] = hasFocus;
  data["viewInsets"] = edges(viewInsets);
  data["viewPadding"] = edges(viewPadding);
  data["size"] = sizeOf(size);
  data["dpr"] = dpr;
  data["keyboardLikelyVisible"] = viewInsets.b > 0;
  enqueue("text_focus", std::move(data));
  flush().detach();
}

void UtRemoteDebug::reportVideo(const std::string& phase, const std::string& error, const std::string& mediaUrlTail,
                                bool encrypted) {
  if (!isTargetDevice() || !platform::prefs::Preferences::instance().getBool(kUtFieldTelemetryKey).value_or(false)) return;
  try {
    json data = json::object();
    data["phase"] = clippedText(phase, kVideoErrorChars, false);
    data["error"] = clippedText(redactAccessTokens(error), kVideoErrorChars, false);
    data["urlTail"] = clippedText(redactAccessTokens(mediaUrlTail), kVideoUrlTailChars, true);
    data["encrypted"] = encrypted;
    if (running()) {
      enqueue("video", std::move(data));
      flush().detach();
      return;
    }
    json event = json::object();
    event["at"] = formatIsoTime(std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow()));
    event["kind"] = "video";
    event["data"] = std::move(data);
    ensureSessionId();
    postAlone(uploadBody({std::move(event)})).detach();
  } catch (const std::exception& e) {
    g_message("UtRemoteDebug video report dropped: %s", e.what());
  }
}

// The kept id, or a new one kept for the next start.
const std::string& UtRemoteDebug::ensureSessionId() {
  if (sessionId_) return *sessionId_;
  auto& prefs = platform::prefs::Preferences::instance();
  const auto stored = prefs.getString(kSessionIdKey);
  if (stored && stored->size() >= 8) {
    sessionId_ = *stored;
  } else {
    sessionId_ = newSessionId();
    prefs.setString(kSessionIdKey, *sessionId_);
    prefs.flush().detach();
  }
  return *sessionId_;
}

Task<void> UtRemoteDebug::postAlone(json body) {
  try {
    auto post = postEvents(std::move(body));
    co_await platform::guarded(life_, std::move(post));
  } catch (const std::exception& e) {
    g_message("UtRemoteDebug video report failed: %s", e.what());
  }
}

}  // namespace vantrel
