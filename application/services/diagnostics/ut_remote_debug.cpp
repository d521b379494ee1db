/*
 * Gathers diagnostic events on Ubuntu Touch devices whose user has turned telemetry on, and posts
 * them as JSON batches. start() settles the session id, queues a first snapshot, launches two
 * probes and arms a periodic flush and a one-shot session end. Reports and probes feed one bounded
 * queue; flush() takes the whole queue as a batch and puts it back at the front if the upload
 * fails. Video reports can also go out alone when no session runs. Waits that are followed by use
 * of members are tied to the collector's lifetime.
 */
#include "application/services/diagnostics/ut_remote_debug.h"

#include <glib.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <exception>
#include <fstream>

#include "application/core/common/base64.h"
#include "application/core/diagnostics/device_issue_filters.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/notifications/watcher_control.h"
#include "application/core/shell/ubuntu_touch_ui_scale.h"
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
// Applies when the build defines no server of its own; a non-empty VANTREL_UT_DEBUG_URL in the
// environment overrides both at run time.
#define VANTREL_UT_DEBUG_SERVER_URL "http://127.0.0.1:8787"
#endif

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

json edges(const UtEdges& e) { return json{{"l", e.l}, {"t", e.t}, {"r", e.r}, {"b", e.b}}; }
json sizeOf(const UtViewSize& s) { return json{{"w", s.w}, {"h", s.h}}; }

// 16 random bytes encode to at least 22 characters, well above the 8 that a stored id needs to be
// accepted again.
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
  // Length and cuts are counted in code points, so no character is split. "añb" with a limit of 2
  // gives "añ", which is three bytes, or "ñb" with `tail`.
  const auto length = static_cast<std::size_t>(g_utf8_strlen(out.c_str(), -1));
  if (length <= limit) return out;
  const char* from = tail ? g_utf8_offset_to_pointer(out.c_str(), static_cast<glong>(length - limit)) : out.c_str();
  const char* to = tail ? out.c_str() + out.size() : g_utf8_offset_to_pointer(out.c_str(), static_cast<glong>(limit));
  return std::string(from, to);
}

std::string clip(const std::string& text, std::size_t limit) { return clippedText(text, limit, false); }

std::string trimmedText(std::string s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Text of white space alone has to return here: substr() would throw when given npos as its
  // start.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Reports a fixed list of names, so no other variable enters the event by accident. Unset and
// empty variables are left out, which makes the two look the same to the reader.
json envSnapshot() {
  json env = json::object();
  for (const char* name : {"FORM_FACTOR", "GRID_UNIT_PX", "GDK_SCALE", "GDK_DPI_SCALE", "GTK_IM_MODULE", "QT_IM_MODULE",
                           "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY",
                           "MIR_SOCKET", "QT_QPA_PLATFORM", "UBUNTU_APPLICATION_ISOLATION", "APP_ID",
                           "DESKTOP_FILE_HINT"}) {
    const char* v = g_getenv(name);
    if (v && *v) env[name] = clippedText(v, 2000, false);
  }
  return env;
}

std::filesystem::path executablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

std::string osVersion() {
  struct utsname u {};
  if (uname(&u) != 0) return {};
  return std::string(u.sysname) + " " + u.release + " " + u.version;
}

// The input-method set-up as the phone's runner left it, one line of shell.
constexpr const char* kImProbeScript =
    "echo \"GTK_IM_MODULE=$GTK_IM_MODULE\"; echo \"QT_IM_MODULE=$QT_IM_MODULE\"; "
    "echo \"GTK_IM_MODULE_FILE=$GTK_IM_MODULE_FILE\"; echo \"VANTREL_UT_MALIIT=$VANTREL_UT_MALIIT\"; "
    "echo \"GDK_SCALE=$GDK_SCALE\"; echo \"FORM_FACTOR=$FORM_FACTOR\"; echo \"GRID_UNIT_PX=$GRID_UNIT_PX\"; "
    "ls /usr/lib/*/gtk-3.0/*/immodules/*maliit* 2>/dev/null | head -n 5; "
    "ls -l \"$VANTREL_UT_DIR\"/lib/maliit/ 2>/dev/null | head -n 6; "
    "cat \"$GTK_IM_MODULE_FILE\" 2>/dev/null | head -n 4; "
    "ls /usr/lib/*/libmaliit-glib.so.0 /usr/lib/libmaliit-glib.so.0 2>/dev/null | head -n 3; "
    "ls /usr/lib/aarch64-linux-gnu/qt5/plugins/platforminputcontexts/* 2>/dev/null | head -n 8; "
    "command -v maliit-server; "
    "if pgrep -x maliit-server >/dev/null 2>&1; then echo maliit-server=running; fi";

// An XDG_CACHE_HOME made of white space counts as unset and leads to .cache below HOME.
std::filesystem::path cacheLogDir() {
  const char* xdg = g_getenv("XDG_CACHE_HOME");
  const std::string cache = xdg ? trimmedText(xdg) : std::string();
  if (!cache.empty()) return std::filesystem::path(cache) / "Vantrel";
  const char* home = g_getenv("HOME");
  return std::filesystem::path(std::string(home ? home : "") + "/.cache/Vantrel");
}

}  // namespace

// The keys must match those that utMetricsFromMap() reads: it rejects the whole map when one is
// missing.
json utMetricsMap(const UtMetrics& m) {
  json map = json::object();
  map["size"] = sizeOf(m.size);
  map["dpr"] = m.dpr;
  map["textScale"] = m.textScale;
  map["viewInsets"] = edges(m.viewInsets);
  map["viewPadding"] = edges(m.viewPadding);
  map["padding"] = edges(m.padding);
  map["boldText"] = m.boldText;
  map["platformBrightness"] = m.darkBrightness ? "dark" : "light";
  return map;
}

// All or nothing: a missing key or a wrong type throws, and so does the discarded value that a
// failed parse without exceptions yields. The caller then gets none rather than half-filled
// metrics. A brightness other than "dark" reads as light.
std::optional<UtMetrics> utMetricsFromMap(const json& map) {
  try {
    auto edgesOf = [&](const char* key) {
      const auto& e = map.at(key);
      return UtEdges{e.at("l").get<double>(), e.at("t").get<double>(), e.at("r").get<double>(), e.at("b").get<double>()};
    };
    UtMetrics m;
    m.size = {map.at("size").at("w").get<double>(), map.at("size").at("h").get<double>()};
    m.dpr = map.at("dpr").get<double>();
    m.textScale = map.at("textScale").get<double>();
    m.viewInsets = edgesOf("viewInsets");
    m.viewPadding = edgesOf("viewPadding");
    m.padding = edgesOf("padding");
    m.boldText = map.at("boldText").get<bool>();
    m.darkBrightness = map.at("platformBrightness").get<std::string>() == "dark";
    return m;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

UtRemoteDebug& UtRemoteDebug::instance() {
  // Kept to the end of the process: its timers must not outlive the main loop at exit.
  static auto* collector = new UtRemoteDebug();
  return *collector;
}

// Either test is enough; the shell test also looks at the form factor, installed files and the
// release file.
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
  // Set before the first wait, so a second call made while the id is being saved returns at the
  // top. With telemetry off the function has already returned with the flag still false, so a
  // later call can start the session.
  started_ = true;
  auto& prefs = platform::prefs::Preferences::instance();
  const auto stored = prefs.getString(kSessionIdKey);
  // A usable stored id is taken over, so several runs of the app report under one id; a shorter
  // one is replaced.
  if (stored && stored->size() >= 8) {
    sessionId_ = *stored;
  } else {
    sessionId_ = newSessionId();
    prefs.setString(kSessionIdKey, *sessionId_);
    auto written = prefs.flush();
    co_await platform::guarded(life_, std::move(written));
  }
  enqueue("startup", json{{"note", "ut_remote_debug_start"}, {"pid", static_cast<long long>(getpid())}});
  enqueueSnapshot("start");
  // Both probes are detached: start() does not wait for them, and each queues its event when its
  // commands are done.
  probeNativeImModules().detach();
  probeUpdater().detach();
  // The callbacks test this token before they touch `this`, so one that fires after the collector
  // is destroyed does nothing.
  auto alive = life_.token();
  flushTimer_ = platform::Timer::periodic(kFlushEvery, [this, alive] {
    if (!alive.expired()) flush().detach();
  });
  stopTimer_ = platform::Timer::once(kSessionLength, [this, alive] {
    if (!alive.expired()) endSession().detach();
  });
  // The view hook is optional. The session may end before the frame is drawn, so running() is
  // asked again inside the callback.
  if (view_.afterNextFrame) {
    view_.afterNextFrame([this, alive] {
      if (alive.expired() || !running()) return;
      enqueueSnapshot("first_frame");
      flush().detach();
    });
  }
}

// The UI scale is computed from the view's size, so without metrics the snapshot is cut short to
// the reason, an error and the environment.
void UtRemoteDebug::enqueueSnapshot(const std::string& reason) {
  json data = json::object();
  data["reason"] = reason;
  const auto metrics = view_.metrics ? view_.metrics() : std::nullopt;
  if (!metrics) {
    data["error"] = "no_view";
    data["env"] = envSnapshot();
    enqueue("snapshot", std::move(data));
    return;
  }
  data["env"] = envSnapshot();
  data["mediaQuery"] = utMetricsMap(*metrics);
  json platformInfo = json::object();
  platformInfo["operatingSystem"] = "linux";
  platformInfo["operatingSystemVersion"] = clippedText(osVersion(), 500, false);
  platformInfo["numberOfProcessors"] = g_get_num_processors();
  platformInfo["locale"] = processLocale();
  platformInfo["executable"] = clippedText(executablePath().string(), 1000, false);
  data["platform"] = std::move(platformInfo);
  data["appVersion"] = appVersionLabel();
  data["isUbuntuTouchSession"] = isUbuntuTouchSession();
  data["isUbuntuTouchShell"] = LinuxLauncherSetup::isUbuntuTouchShell();
  data["systemKeyboardArmed"] = UbuntuTouchSystemKeyboard::isArmed();
  data["systemKeyboardActive"] = UbuntuTouchSystemKeyboard::isActive();
  data["systemKeyboardForcedInApp"] = UbuntuTouchSystemKeyboard::forcedInAppKeyboard();
  data["uiScale"] = resolveUbuntuTouchUiScale(metrics->size.w, metrics->size.h);
  enqueue("snapshot", std::move(data));
}

// Brings each outcome into one shape. A command that cannot start or runs out of time sets
// `failed` with a readable reason, for example "timed out after 1500 ms" for a limit of 1500. A
// nonzero exit is not a failure here and shows only in exitCode. An installed probeRunner_
// replaces the real command entirely.
Task<UtProbeRun> UtRemoteDebug::runProbe(std::vector<std::string> argv, std::chrono::milliseconds limit) {
  if (probeRunner_) {
    auto run = probeRunner_(std::move(argv), limit);
    co_return co_await std::move(run);
  }
  auto run = runWatcherCommand(std::move(argv), limit);
  const auto r = co_await std::move(run);
  UtProbeRun out;
  out.exitCode = r.exitCode;
  out.out = r.output;
  out.err = r.errorOutput;
  if (!r.started) {
    out.failed = true;
    out.failure = r.errorOutput.empty() ? "could not start" : r.errorOutput;
  } else if (r.timedOut) {
    out.failed = true;
    out.failure = "timed out after " + std::to_string(limit.count()) + " ms";
  }
  co_return out;
}

Task<void> UtRemoteDebug::probeNativeImModules() {
  json data = json::object();
  try {
    // The directory goes in through the environment, never into the script's text.
    const std::string dir = executablePath().parent_path().string();
    auto probe = runProbe({"env", "VANTREL_UT_DIR=" + dir, "sh", "-c", kImProbeScript}, kImProbeLimit);
    const auto r = co_await platform::guarded(life_, std::move(probe));
    if (r.failed) {
      data["error"] = clip(r.failure, 500);
    } else {
      data["exitCode"] = r.exitCode;
      // Masking comes before clipping, so a token is examined whole and not as a piece cut off at
      // the limit.
      data["stdout"] = clip(maskSecrets(r.out), 4000);
      data["stderr"] = clip(maskSecrets(r.err), 1000);
    }
  } catch (const platform::OwnerGone&) {
    // The collector no longer exists, so the enqueue() below must not run. This handler stands
    // first to keep the general one from turning the case into an event.
    throw;
  } catch (const std::exception& e) {
    data = json{{"error", clip(e.what(), 500)}};
  }
  enqueue("im_probe", std::move(data));
}

Task<void> UtRemoteDebug::probeUpdater() {
  json data = json::object();
  try {
    const auto dir = executablePath().parent_path();
    const auto logPath = updateLogPath();
    // A probe that failed to run contributes empty text, so the other fields of the event are
    // still reported.
    auto textOf = [](const UtProbeRun& r) { return r.failed ? std::string() : r.out; };
    // The lone `--` ends pgrep's options; without it the pattern, which itself begins with dashes,
    // would be parsed as one.
    auto processes = runProbe({"pgrep", "-af", "--", "--notify-watcher"}, kUpdaterProbeLimit);
    const auto listed = co_await platform::guarded(life_, std::move(processes));
    auto unit = runProbe({"systemctl", "--user", "is-active", "vantrel-notify.service"}, kUpdaterProbeLimit);
    const auto state = co_await platform::guarded(life_, std::move(unit));
    // With an error code, a path that cannot be examined counts as absent. The throwing form would
    // land in the handler below and replace the whole event with an error.
    std::error_code ec;
    std::string digest;
    if (std::ifstream in(dir / ".vantrel-release-sha256"); in) {
      digest.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      digest = clippedText(trimmedText(digest), 200, false);
    }
    data["installDir"] = clip(dir.string(), 1000);
    data["updaterExists"] = std::filesystem::is_regular_file(dir / "vantrel_updater.sh", ec);
    data["launcherExists"] = std::filesystem::is_regular_file(dir / "vantrel-launch.sh", ec);
    data["releaseSha256"] = digest;
    data["logPath"] = clip(logPath.string(), 1000);
    data["logTail"] = maskSecrets(readFileTail(logPath, 12000));
    // Command lines can carry secrets: their tokens are masked before they leave the phone.
    data["notifyWatcherProcesses"] = clip(maskSecrets(textOf(listed)), 2000);
    data["notifyWatcherSystemd"] = clip(textOf(state), 500);
    data["notifyWatcherLog"] = maskSecrets(readFileTail(notifyWatcherLogPath(), 6000));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    data = json{{"error", clip(e.what(), 500)}};
  }
  enqueue("update_probe", std::move(data));
}

std::filesystem::path UtRemoteDebug::updateLogPath() { return cacheLogDir() / "update.log"; }
std::filesystem::path UtRemoteDebug::notifyWatcherLogPath() { return cacheLogDir() / "notify-watcher.log"; }

// Reads at most byteLimit bytes from the end of the file. With 10000 bytes and a limit of 6000,
// reading starts at offset 4000, and what remains of the line cut there is dropped. A missing file
// gives an empty string.
std::string UtRemoteDebug::readFileTail(const std::filesystem::path& file, std::size_t byteLimit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  // tellg() answers -1 when the position cannot be had; max() turns that into length 0, which
  // leads to an empty result instead of a huge unsigned size.
  const auto length = static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg()));
  const std::size_t from = length > byteLimit ? length - byteLimit : 0;
  in.seekg(static_cast<std::streamoff>(from));
  std::string bytes(std::min(length, byteLimit), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // gcount() tells what was really read, which is less than asked if the file shrank after its
  // length was taken.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
  if (from > 0) {
    // From the first whole line; a tail without any line break stays whole.
    if (const auto nl = bytes.find('\n'); nl != std::string::npos) bytes.erase(0, nl + 1);
  }
  return clippedText(bytes, kTailChars, false);
}

// The closing event is queued and its flush awaited before dispose() marks the session ended.
// flush() handles upload errors itself, so dispose() follows a failed upload too, and no timer is
// left to retry that batch.
Task<void> UtRemoteDebug::endSession() {
  enqueue("session_end", json{{"reason", "timeout_3m"}});
  auto sent = flush();
  co_await platform::guarded(life_, std::move(sent));
  dispose();
}

// Ends the session for good, since start() checks `ended_`. Queued events are not sent from here.
// It can run twice, once from endSession() and again from the destructor.
void UtRemoteDebug::dispose() {
  ended_ = true;
  flushTimer_.cancel();
  stopTimer_.cancel();
}

// The time is taken when the event is queued, so an event that is sent again after a failure keeps
// its original time. A queue over its limit loses its oldest event here, whereas putting a failed
// batch back drops from the newest end.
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
  // Searching from the back finds the newest snapshot and repeats its data at the top level: with
  // "start" and "first_frame" in one batch, the latter is used. A batch without a snapshot has no
  // such key.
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
    // uploadBody() copies the events, so `batch` still holds them if they have to go back.
    auto post = postEvents(uploadBody(batch));
    co_await platform::guarded(life_, std::move(post));
    g_message("UtRemoteDebug: flushed %zu events (%s)", count, sessionId_->c_str());
    co_return;
  } catch (const platform::OwnerGone&) {
    // The queue went with the collector, so there is nothing to put the batch back into.
    throw;
  } catch (const std::exception& e) {
    // Only the reason is kept here; the code after the handlers restores the batch. With 1, 2, 3
    // in the batch and 4 queued meanwhile, pushing 3, 2, 1 to the front gives 1, 2, 3, 4.
    failure = e.what();
  } catch (...) {
    failure = "unknown error";
  }
  // Back to the front, before what was queued meanwhile; the oldest 80 stay.
  for (auto it = batch.rbegin(); it != batch.rend(); ++it) queue_.push_front(std::move(*it));
  while (queue_.size() > kQueueLimit) queue_.pop_back();
  g_message("UtRemoteDebug flush failed: %s", failure.c_str());
}

// Touches no member after its wait and lets errors through, so flush() and postAlone() add the
// lifetime guard and the error handling that suits them.
Task<void> UtRemoteDebug::postEvents(json body) {
  platform::http::ClientOptions options;
  options.baseUrl = uploadBaseUrl();
  options.connectTimeout = std::chrono::seconds(12);
  options.sendTimeout = std::chrono::seconds(20);
  options.receiveTimeout = std::chrono::seconds(20);
  // Held in the coroutine frame, so the client lives until the request has ended.
  auto client = std::make_shared<platform::http::Client>(std::move(options));
  platform::http::RequestOptions request;
  request.headers = {{"Content-Type", "application/json"}};
  auto post = client->post("/api/ut-debug", std::move(body), std::move(request));
  co_await std::move(post);
}

// A change that arrives within kMetricsGap of the last queued one is dropped, not delayed. Dropped
// changes do not move `lastMetrics_`, so a steady stream of them still yields an event once per
// gap.
void UtRemoteDebug::reportMetrics(const UtMetrics& m) {
  if (!running() || !isTargetDevice()) return;
  // Steady time, so setting the phone's clock neither blocks nor hastens the next event.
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

// Limited like the metrics but with a timestamp of its own, so neither kind holds the other back.
// A queued focus event is flushed at once rather than at the next timer tick.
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
  // Inferred from the bottom inset alone; no keyboard service is asked.
  data["keyboardLikelyVisible"] = viewInsets.b > 0;
  enqueue("text_focus", std::move(data));
  flush().detach();
}

// Needs the device and the user's consent but not a running session, which is why the preference
// is read again here.
void UtRemoteDebug::reportVideo(const std::string& phase, const std::string& error, const std::string& mediaUrlTail,
                                bool encrypted) {
  if (!isTargetDevice() || !platform::prefs::Preferences::instance().getBool(kUtFieldTelemetryKey).value_or(false)) return;
  try {
    json data = json::object();
    data["phase"] = clippedText(phase, kVideoErrorChars, false);
    data["error"] = clippedText(redactAccessTokens(error), kVideoErrorChars, false);
    // Keeps the end of the text, unlike the two clips above. Access tokens are redacted first,
    // while they are still whole.
    data["urlTail"] = clippedText(redactAccessTokens(mediaUrlTail), kVideoUrlTailChars, true);
    data["encrypted"] = encrypted;
    if (running()) {
      enqueue("video", std::move(data));
      flush().detach();
      return;
    }
    // flush() does nothing without a running session, so a queued event would stay behind; this
    // one is built by hand and posted directly.
    json event = json::object();
    event["at"] = formatIsoTime(std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow()));
    event["kind"] = "video";
    event["data"] = std::move(data);
    // Must precede uploadBody(), which reads `sessionId_` and sends an empty id when there is
    // none.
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
    // Detached, unlike the save in start(): this function is no coroutine and returns the id
    // without waiting for the disk.
    prefs.flush().detach();
  }
  return *sessionId_;
}

// One attempt only: a failure is logged and the event is not queued for another try.
Task<void> UtRemoteDebug::postAlone(json body) {
  try {
    auto post = postEvents(std::move(body));
    co_await platform::guarded(life_, std::move(post));
  } catch (const std::exception& e) {
    g_message("UtRemoteDebug video report failed: %s", e.what());
  }
}

}  // namespace vantrel
