/*
 * Sends notification requests to the runner over platform channels and reduces its replies to a
 * plain bool or a log line. The Postal availability answer is shared by the whole process through
 * cachedAvailable, while show and markProgrammaticDismiss ask the runner anew on each call with
 * usable input.
 */
#include "application/core/notifications/lomiri_notification_service.h"

#include <glib.h>

#include <utility>

#include "application/core/common/platform_channels.h"

namespace vantrel {

namespace {

constexpr const char* kPostalPlugin = "lomiri_notifications";
constexpr const char* kDismissPlugin = "notifications";

// Three states: empty means not asked yet, and true or false is the remembered answer.
std::optional<bool>& cachedAvailable() {
  static std::optional<bool> available;
  return available;
}

// With code "busy" and message "try later" the text is "busy: try later"; an empty message leaves
// the bare code.
std::string failureOf(const engine::MethodResponse& r) {
  if (r.kind == engine::MethodResponse::Kind::notImplemented) return "no handler on the channel";
  return r.errorCode + (r.errorMessage.empty() ? "" : ": " + r.errorMessage);
}

}  // namespace

platform::Task<bool> LomiriNotificationService::isAvailable() {
  if (cachedAvailable()) co_return *cachedAvailable();
  auto call = invokePlatformMethod(kPostalPlugin, std::string("isAvailable"));
  const engine::MethodResponse r = co_await std::move(call);
  if (r.kind != engine::MethodResponse::Kind::success) {
    g_message("Lomiri notifications unavailable: %s", failureOf(r).c_str());
    // A failure is remembered like a real no, so later calls return false without asking the
    // channel again.
    cachedAvailable() = false;
    co_return false;
  }
  // The type is tested before get<bool>, which would throw on another JSON type; a successful
  // reply that is no boolean counts as unavailable.
  const bool available = r.result.is_boolean() && r.result.get<bool>();
  cachedAvailable() = available;
  co_return available;
}

platform::Task<bool> LomiriNotificationService::show(std::string body, std::optional<std::string> iconPath,
                                                     std::string messageId, std::string title) {
  engine::Value args = {{"messageId", std::move(messageId)}, {"title", std::move(title)}, {"body", std::move(body)}};
  // An absent and an empty path are treated alike: the key is left out.
  if (iconPath && !iconPath->empty()) args["iconPath"] = *iconPath;
  auto call = invokePlatformMethod(kPostalPlugin, std::string("show"), std::move(args));
  const engine::MethodResponse r = co_await std::move(call);
  if (r.kind != engine::MethodResponse::Kind::success) {
    g_message("Lomiri notification show failed: %s", failureOf(r).c_str());
    co_return false;
  }
  co_return r.result.is_boolean() && r.result.get<bool>();
}

void LomiriNotificationService::resetForTesting() { cachedAvailable().reset(); }

platform::Task<void> NotificationDismissQuietStore::markProgrammaticDismiss(std::string conversationId) {
  // Without an id there is no conversation to name, so the runner is not called.
  if (conversationId.empty()) co_return;
  engine::Value args = {{"conversationId", std::move(conversationId)}};
  auto call = invokePlatformMethod(kDismissPlugin, std::string("markNotifProgrammaticDismiss"), std::move(args));
  const engine::MethodResponse r = co_await std::move(call);
  // This build's runner serves no such channel: that is the normal case, not a failure.
  if (r.kind == engine::MethodResponse::Kind::error)
    g_message("mark notif programmatic dismiss failed: %s", failureOf(r).c_str());
}

}  // namespace vantrel
