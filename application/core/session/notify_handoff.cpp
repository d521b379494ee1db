/*
 * Stores the watcher's preferences, keeps its hand-off record on disk, and holds the sign-out
 * steps that other features install. Writing builds the record's text first and leaves the file
 * work to a worker, as reading does; a failure of that work is logged and the caller goes on. The
 * sign-out functions run whatever step is installed at that moment and do nothing without one.
 */
#include "application/core/session/notify_handoff.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "application/core/transport/server_config.h"
#include "application/models/common/json_time.h"
#include "platform/async/async.h"
#include "platform/async/clock.h"
#include "platform/json/bounded_json.h"
#include "platform/prefs/atomic_file.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

// An unset variable and an empty one both come back as an empty string, so callers need a single
// test.
std::string envText(const char* name) {
  const char* v = g_getenv(name);
  return v ? v : "";
}

}  // namespace

// A preference that was never stored counts as off.
bool UtNotifyPrefs::isEnabled() {
  return platform::prefs::Preferences::instance().getBool(kEnabledKey).value_or(false);
}

void UtNotifyPrefs::setEnabled(bool enabled) { platform::prefs::Preferences::instance().setBool(kEnabledKey, enabled); }

UtNotifyContentMode UtNotifyPrefs::contentMode() {
  return parseContentMode(platform::prefs::Preferences::instance().getString(kContentModeKey));
}

void UtNotifyPrefs::setContentMode(UtNotifyContentMode mode) {
  platform::prefs::Preferences::instance().setString(kContentModeKey, contentModeName(mode));
}

UtNotifyContentMode UtNotifyPrefs::parseContentMode(const std::optional<std::string>& text) {
  return text && *text == "includeContent" ? UtNotifyContentMode::includeContent : UtNotifyContentMode::newMessageOnly;
}

// These names go into both the preference and the record, and parseContentMode must recognise
// them, so the two functions have to change together.
const char* UtNotifyPrefs::contentModeName(UtNotifyContentMode mode) {
  return mode == UtNotifyContentMode::includeContent ? "includeContent" : "newMessageOnly";
}

platform::Task<void> WatcherHandoff::refreshIfEnabled(std::string, std::string) { co_return; }

// An empty XDG_DATA_HOME counts as unset. With HOME=/home/u and no XDG_DATA_HOME, the data
// directory is /home/u/.local/share. HOME is required even when XDG_DATA_HOME is set.
std::optional<std::string> UtNotifyHandoff::handoffPath() {
  const std::string home = envText("HOME");
  if (home.empty()) return std::nullopt;
  std::string data = envText("XDG_DATA_HOME");
  if (data.empty()) data = home + "/.local/share";
  return data + "/one.brennic/vantrel/ut_notify_handoff.json";
}

platform::Task<void> UtNotifyHandoff::write(std::string refreshToken, std::string userId,
                                            std::optional<UtNotifyContentMode> contentMode) {
  const auto path = handoffPath();
  if (!path || refreshToken.empty() || userId.empty()) co_return;
  nlohmann::ordered_json record;
  record["serverUrl"] = serverBaseUrl();
  record["userId"] = userId;
  // A mode given by the caller wins over the stored preference.
  record["contentMode"] = UtNotifyPrefs::contentModeName(contentMode.value_or(UtNotifyPrefs::contentMode()));
  record["writtenAt"] = formatIsoTime(std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow()));
  // The job owns its path and finished text, so the worker reads neither the preferences nor the
  // clock.
  auto job = [path = *path, text = record.dump()] {
    std::error_code ec;
    // The error code is not looked at: if the directory could not be made, the write below fails
    // and reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // A temporary file made 0600 and renamed over the record: no moment where another user
    // could open it, and a reader never sees half a record.
    std::string error;
    if (!platform::prefs::writeFileAtomically(path, text, &error)) throw std::runtime_error(error);
  };
  try {
    co_await platform::runInWorker(std::move(job));
  } catch (const std::exception& e) {
    g_message("UtNotifyHandoff write failed: %s", e.what());
  }
}

platform::Task<std::optional<nlohmann::json>> UtNotifyHandoff::read() {
  const auto path = handoffPath();
  if (!path) co_return std::nullopt;
  try {
    // A missing file and a text that is not a JSON object both give none without a log line; only
    // an exception is logged.
    auto job = [path = *path]() -> std::optional<nlohmann::json> {
      std::error_code ec;
      if (!std::filesystem::exists(path, ec)) return std::nullopt;
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      auto parsed = platform::json::tryParse(text.str());
      if (!parsed || !parsed->is_object()) return std::nullopt;
      return parsed;
    };
    // Awaited inside the try block, so that an exception from the job reaches the handler below.
    co_return co_await platform::runInWorker(std::move(job));
  } catch (const std::exception& e) {
    g_message("UtNotifyHandoff read failed: %s", e.what());
  }
  co_return std::nullopt;
}

platform::Task<void> UtNotifyHandoff::clear() {
  const auto path = handoffPath();
  if (!path) co_return;
  std::error_code ec;
  // Removing a file that does not exist sets no error, so clearing twice stays quiet. This runs on
  // the calling thread, unlike writing and reading.
  std::filesystem::remove(*path, ec);
  if (ec) g_message("UtNotifyHandoff clear failed: %s", ec.message().c_str());
  co_return;
}

platform::Task<void> UtNotifyHandoff::refreshIfEnabled(std::string refreshToken, std::string userId) {
  if (!UtNotifyPrefs::isEnabled()) co_return;
  co_await write(std::move(refreshToken), std::move(userId), UtNotifyPrefs::contentMode());
}

namespace {
// A static inside a function is created on first use, so a step can be installed at any point of
// start-up. It is empty until then.
std::function<platform::Task<void>()>& unregisterStep() {
  static std::function<platform::Task<void>()> step;
  return step;
}
std::function<platform::Task<void>()>& logoutStep() {
  static std::function<platform::Task<void>()> step;
  return step;
}
}  // namespace

// Replaces the step installed before; an empty function removes it.
void setNotificationUnregisterStep(std::function<platform::Task<void>()> step) { unregisterStep() = std::move(step); }

platform::Task<void> unregisterNotificationToken() {
  if (unregisterStep()) co_await unregisterStep()();
}

void setBackgroundNotifyLogoutStep(std::function<platform::Task<void>()> step) { logoutStep() = std::move(step); }

// An exception from the step passes to whoever awaits this, since nothing is caught here.
platform::Task<void> stopBackgroundNotifyOnLogout() {
  if (logoutStep()) co_await logoutStep()();
}

}  // namespace vantrel
