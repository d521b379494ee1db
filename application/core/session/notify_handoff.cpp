#include "application/core/session/notify_handoff.h"

#include <string_view>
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

NotificationService& NotificationService::instance() {
  static NotificationService service;
  return service;
}

void NotificationService::dismissConversationNotification(const std::string& conversationId) {
  if (conversationId.empty()) return;
  ++dismissals_[conversationId];
}

int NotificationService::dismissalsOf(const std::string& conversationId) const {
  auto it = dismissals_.find(conversationId);
  return it == dismissals_.end() ? 0 : it->second;
}

void NotificationService::dispatchNotificationPayload(const std::optional<std::string>& payload) {
  static constexpr std::string_view kTicketPrefix = "journal_ticket:";
  if (!payload || payload->empty()) return;
  if (*payload == "kitten_tracking") {
    if (onKittenTrackingOpened_) onKittenTrackingOpened_();
    else pendingKittenTracking_ = true;
    return;
  }
  if (payload->rfind(kTicketPrefix, 0) == 0) {
    const std::string id = payload->substr(kTicketPrefix.size());
    if (id.empty()) return;
    if (onJournalTicketOpened_) onJournalTicketOpened_(id);
    else pendingJournalTicketId_ = id;
    return;
  }
  if (onConversationOpened_) onConversationOpened_(*payload);
  else pendingConversationId_ = *payload;
}

void NotificationService::bindConversationOpened(std::function<void(const std::string&)> handler) {
  onConversationOpened_ = std::move(handler);
  if (onConversationOpened_ && pendingConversationId_) {
    const std::string id = *std::exchange(pendingConversationId_, std::nullopt);
    onConversationOpened_(id);
  }
}

void NotificationService::bindKittenTrackingOpened(std::function<void()> handler) {
  onKittenTrackingOpened_ = std::move(handler);
  if (onKittenTrackingOpened_ && std::exchange(pendingKittenTracking_, false)) onKittenTrackingOpened_();
}

void NotificationService::bindJournalTicketOpened(std::function<void(const std::string&)> handler) {
  onJournalTicketOpened_ = std::move(handler);
  if (onJournalTicketOpened_ && pendingJournalTicketId_) {
    const std::string id = *std::exchange(pendingJournalTicketId_, std::nullopt);
    onJournalTicketOpened_(id);
  }
}

void NotificationService::clearNavigationHandlers() {
  onConversationOpened_ = nullptr;
  onKittenTrackingOpened_ = nullptr;
  onJournalTicketOpened_ = nullptr;
}

platform::Task<void> NotificationService::registerToken() {
  initialised_ = true;
  co_return;
}

platform::Task<void> NotificationService::unregisterToken() {
  initialised_ = true;
  co_return;
}

platform::Task<void> stopBackgroundNotifyOnLogout() {
  if (!isUbuntuTouchSession()) co_return;
  UtNotifyHandoff::deleteRecord();
  co_return;
}

}  // namespace vantrel
