/*
 * Runs the background watcher as a loop of single connections: read the handoff record and the
 * stored refresh token, trade that token for an access token, listen on the socket until it ends,
 * pause, start again. Each incoming message is handled in a detached task that drops the user's
 * own messages, those arriving while the interface runs, and those the throttle refuses. The stop
 * source and the throttle belong to the whole run, so a stop reaches whichever connection is open
 * and a reconnect does not forget recent notifications. The server check has to come before the
 * token refresh, because the refresh sends the token out.
 */
#include "application/core/notifications/ut_notify_watcher.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <memory>
#include <utility>

#include "application/core/common/text_trim.h"
#include "application/core/notifications/lomiri_notification_service.h"
#include "application/core/notifications/watcher_processes.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/transport/app_version.h"
#include "application/core/transport/server_config.h"
#include "platform/async/async.h"
#include "platform/async/cancellation.h"
#include "platform/async/clock.h"
#include "platform/async/completer.h"
#include "platform/http/client.h"
#include "platform/http/request.h"
#include "platform/socketio/client.h"

namespace vantrel {

using json = nlohmann::json;
using platform::Task;

namespace {

// The line is passed as an argument and not as the format, so a percent sign in an error text is
// printed as it is.
void say(const std::string& line) { g_message("%s", line.c_str()); }

// Shared by pointer with the message tasks, which may still be working after the socket that
// started them is gone.
struct WatcherRun {
  platform::CancellationSource stop;
  WatcherThrottle throttle;
};

// Lets requestStop, and through it the signal callback, reach the active run. It is empty before a
// run starts and after it ends, and a stop then does nothing.
std::shared_ptr<WatcherRun>& currentRun() {
  static std::shared_ptr<WatcherRun> run;
  return run;
}

std::function<std::string()>& iconPathSource() {
  static std::function<std::string()> source;
  return source;
}

// A cancelled wait just ends early, without an error; the loop in run() then sees the stop itself.
Task<void> idle(std::chrono::milliseconds d, platform::CancellationToken stop) {
  try {
    co_await platform::delay(d, stop);
  } catch (const platform::OperationCancelled&) {
  }
}

// A missing key, a null or a non-object gives an empty string. Integers are accepted because an id
// may be a number: 42 becomes "42". Other values come back as their JSON text.
std::string textOf(const json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return it->dump();
}

// Strict: the number 1 or the string "true" does not count.
bool isTrue(const json& obj, const char* key) {
  if (!obj.is_object()) return false;
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// Takes "localhost" or a literal address, with or without IPv6 brackets ("[::1]" is read as
// "::1"). Other host names are not looked up and count as not loopback.
bool isLoopbackHost(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") return true;
  GInetAddress* address = g_inet_address_new_from_string(host.c_str());
  if (!address) return false;
  const bool loopback = g_inet_address_get_is_loopback(address);
  g_object_unref(address);
  return loopback;
}

// Whether the interface of this program runs for this user; read off the main loop.
Task<bool> interfaceRuns() {
  // A failed probe counts as "not running": the user then gets a notification rather than silence.
  try {
    auto probe = platform::runInWorker([] { return interfaceProcessRuns(); });
    co_return co_await std::move(probe);
  } catch (const std::exception& e) {
    say(std::string("UT notify watcher ui probe failed: ") + e.what());
  }
  co_return false;
}

// The parameters are taken by value because the task is detached and outlives the socket callback
// that starts it. Nobody awaits the result, so errors are caught and logged in here.
Task<void> handleMessage(std::shared_ptr<WatcherRun> run, json payload, UtNotifyContentMode mode, std::string ownId) {
  try {
    if (!payload.is_object()) co_return;
    auto m = payload.find("message");
    if (m == payload.end() || !m->is_object()) co_return;
    const json message = *m;
    const std::string conversationId = textOf(message, "conversationId");
    if (conversationId.empty()) co_return;
    const std::string senderId = textOf(message, "senderId");
    // A message without a sender id is let through, even when the record holds no user id either.
    if (!senderId.empty() && senderId == ownId) co_return;
    // The probe comes before the throttle on purpose: a message kept quiet because the interface
    // runs must not start the 45 s window and silence the first one after it closes.
    auto probe = interfaceRuns();
    if (co_await std::move(probe)) {
      say("UT notify watcher: interface running; quiet");
      co_return;
    }
    if (!run->throttle.shouldNotify(conversationId, platform::clock().wallNow())) co_return;
    std::optional<std::string> icon;
    if (iconPathSource()) {
      std::string path = iconPathSource()();
      if (!path.empty()) icon = std::move(path);
    }
    auto show = LomiriNotificationService::show(UtNotifyWatcher::previewOf(message, mode), icon,
                                                "watch_" + conversationId, UtNotifyWatcher::titleOf(message));
    if (!co_await std::move(show)) say("UT notify watcher: Postal show failed");
  } catch (const std::exception& e) {
    say(std::string("UT notify watcher handle failed: ") + e.what());
  }
}

// The life of one connection. It returns when the socket disconnects, fails to connect or the run
// is stopped; the early exits idle first, so that a missing record or a failed refresh is not
// retried at the pace of the loop's short pause.
Task<void> connectAndListen(std::shared_ptr<WatcherRun> run) {
  const auto stop = run->stop.token();
  auto reading = UtNotifyHandoff::read();
  const auto record = co_await std::move(reading);
  if (!record) {
    say("UT notify watcher: no handoff; sleeping");
    co_await idle(UtNotifyWatcher::kIdleWithoutRecord, stop);
    co_return;
  }
  const std::string server = trimmedText(textOf(*record, "serverUrl"));
  const std::string userId = trimmedText(textOf(*record, "userId"));
  const auto mode = UtNotifyPrefs::parseContentMode(trimmedText(textOf(*record, "contentMode")));
  auto tokenRead = appSecureStorage().read("refreshToken");
  const auto stored = co_await std::move(tokenRead);
  // A token of white space only counts as missing.
  if (server.empty() || !stored || trimmedText(*stored).empty()) {
    co_await idle(UtNotifyWatcher::kIdleWithoutRecord, stop);
    co_return;
  }
  // Must stay ahead of refreshAccessToken, which posts the refresh token to this very address.
  if (!UtNotifyWatcher::mayReceiveRefreshToken(server, serverBaseUrl())) {
    say("UT notify watcher: the record names another server than this program's; sleeping");
    co_await idle(UtNotifyWatcher::kIdleWithoutRecord, stop);
    co_return;
  }
  auto refreshing = UtNotifyWatcher::refreshAccessToken(server);
  const auto access = co_await std::move(refreshing);
  if (!access) {
    co_await idle(UtNotifyWatcher::kIdleAfterRefreshFailed, stop);
    co_return;
  }

  // One completer ends the wait for all three outcomes: disconnect, connect error and stop. The
  // callbacks share its ownership, so it outlives whichever of them runs last.
  auto done = std::make_shared<platform::Completer<void>>();
  auto finished = done->task();
  platform::socketio::ClientOptions options;
  options.origin = server;
  options.auth = {{"token", *access}, {"clientLabel", UtNotifyWatcher::kClientLabel}};
  auto socket = std::make_unique<platform::socketio::Client>(std::move(options));
  socket->onConnect([] { say("UT notify watcher socket connected"); });
  socket->onDisconnect([done](const std::string&) {
    say("UT notify watcher socket disconnected");
    done->complete();
  });
  socket->onConnectError([done](const platform::socketio::ConnectError& e) {
    say("UT notify watcher socket connect error: " + e.message);
    done->complete();
  });
  socket->onEvent([run, mode, userId](const std::string& event, const json& args,
                                      const platform::socketio::Client::AckReply&) {
    if (event != "message:new") return;
    // The message is the first argument when the arguments come as an array. An empty array
    // becomes null, which handleMessage turns away.
    const json payload = args.is_array() ? (args.empty() ? json() : args[0]) : args;
    handleMessage(run, payload, mode, userId).detach();
  });
  socket->connect();
  say("UT notify watcher socket connecting…");
  // Without this a stop would go unnoticed until the connection ended by itself.
  auto onStop = stop.onCancel([done] { done->complete(); });
  co_await std::move(finished);
  try {
    socket.reset();
  } catch (...) {
  }
}

// GLib calls this from the main loop and not inside the signal handler, so ordinary code may run
// here. The source stays installed after a signal; run() removes it by its id at the end.
gboolean onStopSignal(gpointer) {
  UtNotifyWatcher::requestStop();
  return G_SOURCE_CONTINUE;
}

}  // namespace

// The time is stored only when the answer is yes. With messages at 0, 30 and 50 s the first and
// third notify: 50 s is measured from 0, not from the refused one at 30. Exactly 45 s is enough.
bool WatcherThrottle::shouldNotify(const std::string& conversationId, std::chrono::system_clock::time_point now) {
  auto it = last_.find(conversationId);
  if (it != last_.end() && now - it->second < kPerConversation) return false;
  last_[conversationId] = now;
  return true;
}

void UtNotifyWatcher::requestStop() {
  if (auto run = currentRun()) run->stop.cancel();
}

void setWatcherIconPathSource(std::function<std::string()> source) { iconPathSource() = std::move(source); }

Task<void> UtNotifyWatcher::run() {
  say("UT notify watcher starting");
  auto run = std::make_shared<WatcherRun>();
  // Set before the signal sources are added, so a signal finds the run it has to stop.
  currentRun() = run;
  const guint term = g_unix_signal_add(SIGTERM, onStopSignal, nullptr);
  const guint interrupt = g_unix_signal_add(SIGINT, onStopSignal, nullptr);
  while (!run->stop.isCancelled()) {
    try {
      auto once = connectAndListen(run);
      co_await std::move(once);
    } catch (const std::exception& e) {
      say(std::string("UT notify watcher loop error: ") + e.what());
    }
    // After a stop the loop leaves at once, without sitting through the pause.
    if (run->stop.isCancelled()) break;
    // Keeps a server that drops connections immediately from being called again without a break.
    auto pause = platform::delay(kPause);
    co_await std::move(pause);
  }
  if (term) g_source_remove(term);
  if (interrupt) g_source_remove(interrupt);
  // Clears the slot only while it still holds this run, so a later run's entry is left alone.
  if (currentRun() == run) currentRun().reset();
  say("UT notify watcher stopped");
}

// Both tests must pass: the same origin as the program's own server, then the scheme. An http
// record for localhost passes if the program is set up for that same origin; http to any other
// kind of host fails even when the origins match. An address that does not parse is refused.
bool UtNotifyWatcher::mayReceiveRefreshToken(const std::string& recordServer, const std::string& ownServer) {
  if (!sameOrigin(recordServer, ownServer)) return false;
  GUri* uri = g_uri_parse(recordServer.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  // The strings belong to the GUri, so they are copied before it is released; a missing part
  // becomes empty.
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  if (g_ascii_strcasecmp(scheme.c_str(), "https") == 0) return true;
  return g_ascii_strcasecmp(scheme.c_str(), "http") == 0 && isLoopbackHost(asciiLowered(host));
}

// Falls back from the display name to a sender id of at most 8 characters, then to the program's
// name, so a long technical id never becomes a title. Either the message or its conversation can
// mark a group, and a group without a name reads as "Group".
std::string UtNotifyWatcher::titleOf(const json& message) {
  std::string title;
  if (auto s = message.find("sender"); s != message.end() && s->is_object()) title = trimmedText(textOf(*s, "displayName"));
  if (title.empty()) {
    const std::string senderId = textOf(message, "senderId");
    title = !senderId.empty() && g_utf8_strlen(senderId.c_str(), -1) <= 8 ? senderId : "Vantrel";
  }
  const json* conversation = nullptr;
  if (auto c = message.find("conversation"); c != message.end() && c->is_object()) conversation = &*c;
  const bool group = isTrue(message, "isGroup") || (conversation && isTrue(*conversation, "isGroup"));
  if (!group) return title;
  std::string name = conversation ? textOf(*conversation, "name") : "";
  return title + " in " + (name.empty() ? "Group" : name);
}

std::string UtNotifyWatcher::previewOf(const json& message, UtNotifyContentMode mode) {
  // Tested before the type, so neither an encrypted message nor the reduced mode lets content
  // through.
  if (isTrue(message, "encrypted") || mode == UtNotifyContentMode::newMessageOnly) return "New message";
  std::string type = textOf(message, "type");
  // Only an absent or null type is read as text; an unknown one ends in "New message" below.
  if (auto t = message.find("type"); t == message.end() || t->is_null()) type = "text";
  if (type == "text") {
    const std::string text = textOf(message, "text");
    return text.empty() ? "New message" : text;
  }
  if (type == "code") {
    std::string out;
    bool space = false;
    // Runs of white space become one space and the ends are trimmed. Only ASCII white space is
    // matched, so the bytes of a UTF-8 character stay together.
    for (char c : textOf(message, "text")) {
      if (g_ascii_isspace(c)) {
        space = true;
        continue;
      }
      if (space && !out.empty()) out.push_back(' ');
      space = false;
      out.push_back(c);
    }
    return out.empty() ? "New message" : out;
  }
  if (type == "image") return "Photo";
  if (type == "video") return "Video";
  if (type == "audio") return "Voice message";
  if (type == "file") return "File";
  if (type == "location" || type == "live_location") return "Location";
  return "New message";
}

Task<std::optional<std::string>> UtNotifyWatcher::refreshAccessToken(std::string serverUrl) {
  std::string base = serverUrl;
  // The path below begins with a slash, so one at the end of the base would be doubled.
  if (!base.empty() && base.back() == '/') base.pop_back();
  platform::http::ClientOptions options;
  options.baseUrl = base;
  options.connectTimeout = kRefreshLimit;
  options.receiveTimeout = kRefreshLimit;
  options.headers["X-App-Version"] = appVersion();
  platform::http::Client http(options);
  std::string sent;
  // The token is read from storage again on each pass, which is how the second one can find a
  // token stored in between.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto reading = appSecureStorage().read("refreshToken");
    const auto stored = co_await std::move(reading);
    const std::string token = trimmedText(stored.value_or(""));
    // A second try only with a token the interface stored meanwhile; the same one is refused again.
    if (token.empty() || (attempt > 0 && token == sent)) break;
    sent = token;
    std::optional<platform::http::Response> answer;
    std::string failure;
    bool refused = false;
    try {
      const std::string path = "/api/auth/refresh";
      auto post = http.post(path, json{{"refreshToken", token}});
      answer = co_await std::move(post);
    } catch (const platform::http::RequestFailure& f) {
      // Only these two statuses mean the token itself was turned down. A timeout or a server error
      // ends the refresh without a second try.
      refused = f.status() == 401 || f.status() == 403;
      failure = f.text();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (!answer) {
      if (refused && attempt == 0) continue;
      say("UT notify watcher refresh failed: " + failure);
      co_return std::nullopt;
    }
    const auto access = platform::http::json::optString(answer->data, "accessToken");
    if (!access || access->empty()) {
      say("UT notify watcher refresh failed: the answer has no accessToken");
      co_return std::nullopt;
    }
    // Under rotation the old token is spent now: the next reader (the interface, or this
    // watcher's next connection) must find the new one.
    if (auto rotated = platform::http::json::optString(answer->data, "refreshToken"); rotated && !rotated->empty() &&
                                                                                   *rotated != token) {
      auto store = appSecureStorage().write("refreshToken", *rotated);
      co_await std::move(store);
    }
    co_return access;
  }
  // Reached through the break above: storage held no token, or still the one that was just
  // refused.
  say("UT notify watcher refresh failed: the stored refresh token was refused");
  co_return std::nullopt;
}

}  // namespace vantrel
