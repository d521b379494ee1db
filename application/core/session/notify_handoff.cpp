#include "application/core/session/notify_handoff.h"

#include <utility>

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "application/core/shell/layout_mode.h"
#include "application/core/transport/server_config.h"
#include "platform/async/async.h"

namespace vantrel {

namespace {

std::string& utRecordPath() {
  static std::string path;
  return path;
}

}  // namespace

platform::Task<void> WatcherHandoff::refreshIfEnabled(std::string, std::string) { co_return; }

void UtNotifyHandoff::setRecordPath(std::string path) { utRecordPath() = std::move(path); }
const std::string& UtNotifyHandoff::recordPath() { return utRecordPath(); }
bool UtNotifyHandoff::isEnabled() { return !utRecordPath().empty() && isUbuntuTouchSession(); }

platform::Task<void> UtNotifyHandoff::refreshIfEnabled(std::string refreshToken, std::string userId) {
  if (!isEnabled() || refreshToken.empty() || userId.empty()) co_return;
  const std::string path = utRecordPath();
  nlohmann::ordered_json record;
  record["serverUrl"] = serverBaseUrl();
  record["userId"] = userId;
  record["contentMode"] = "newMessageOnly";
  record["writtenAt"] = static_cast<long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count());
  auto write = [path, text = record.dump()] {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string tmp = path + ".tmp";
    {
      std::ofstream out(tmp, std::ios::trunc);
      if (!out) throw std::runtime_error("cannot write " + tmp);
      out << text;
    }
    std::filesystem::permissions(tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::rename(tmp, path);
  };
  try {
    co_await platform::runInWorker(std::move(write));
  } catch (const std::exception& e) {
    g_message("UtNotifyHandoff write failed: %s", e.what());
  }
}

void UtNotifyHandoff::deleteRecord() {
  if (utRecordPath().empty()) return;
  std::error_code ec;
  std::filesystem::remove(utRecordPath(), ec);
}

namespace {
std::function<platform::Task<void>()>& unregisterStep() {
  static std::function<platform::Task<void>()> step;
  return step;
}
}  // namespace

void setNotificationUnregisterStep(std::function<platform::Task<void>()> step) { unregisterStep() = std::move(step); }

platform::Task<void> unregisterNotificationToken() {
  if (unregisterStep()) co_await unregisterStep()();
}

platform::Task<void> stopBackgroundNotifyOnLogout() {
  if (!isUbuntuTouchSession()) co_return;
  UtNotifyHandoff::deleteRecord();
  co_return;
}

}  // namespace vantrel
