/*
 * Keeps one process-wide record of the conversation on screen and the app's lifecycle state, and
 * answers two questions from it. claim stores the id and hands out a fresh token; release acts
 * only for the token of the latest claim. The foreground check also needs window focus, while the
 * tray check goes by id and lifecycle alone. Both claim and release pass a changed id on to the
 * device issue log.
 */
#include "application/core/chat/chat_visibility.h"

#include "application/core/diagnostics/device_issue_log.h"

namespace vantrel {

namespace {
struct VisibilityState {
  std::optional<std::string> openId;
  int token = 0;
  int claims = 0;
  AppLifecycle lifecycle = AppLifecycle::resumed;
};
VisibilityState& vis() {
  static VisibilityState s;
  return s;
}
}  // namespace

int ChatVisibility::claim(const std::string& conversationId) {
  auto& s = vis();
  s.token = ++s.claims;
  s.openId = conversationId;
  DeviceIssueLog::instance().setVisibleChatId(conversationId);
  return s.token;
}

void ChatVisibility::release(int token, const std::string& conversationId) {
  auto& s = vis();
  // When a new screen claims before the old one releases, the old token no longer matches: after
  // claims 1 and 2, release with token 1 changes nothing. Token 0 stands for no claim.
  if (token == 0 || token != s.token) return;
  if (s.openId == conversationId) {
    s.openId.reset();
    DeviceIssueLog::instance().setVisibleChatId({});
  }
  s.token = 0;
}

bool ChatVisibility::isConversationForeground(const std::string& conversationId, bool windowFocused) {
  const auto& s = vis();
  if (s.openId != conversationId) return false;
  if (s.lifecycle == AppLifecycle::paused || s.lifecycle == AppLifecycle::hidden) return false;
  return windowFocused;
}

bool ChatVisibility::shouldSuppressMessageTray(const std::string& conversationId) {
  const auto& s = vis();
  if (conversationId.empty() || s.openId != conversationId) return false;
  return s.lifecycle != AppLifecycle::paused && s.lifecycle != AppLifecycle::hidden &&
         s.lifecycle != AppLifecycle::detached;
}

const std::optional<std::string>& ChatVisibility::openConversationId() { return vis().openId; }
void ChatVisibility::setLifecycle(AppLifecycle state) { vis().lifecycle = state; }
AppLifecycle ChatVisibility::lifecycle() { return vis().lifecycle; }
void ChatVisibility::resetForTesting() {
  auto& s = vis();
  s.openId.reset();
  s.token = 0;
  s.lifecycle = AppLifecycle::resumed;
}

}  // namespace vantrel
