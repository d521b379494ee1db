/*
 * Keeps, per conversation, the set of users now typing, fed by typing notices and by new messages.
 * A start adds the user and arms a long expiry, a stop arms a short one, and a message from that
 * user removes them at once. The changes go through set(), which edits the shared map in place and
 * publishes a new version when something really changed. Each pair of conversation and user has at
 * most one timer.
 */
#include "application/core/data/typing_notifier.h"

#include "application/core/data/message_store.h"
#include "application/core/transport/socket_service.h"

namespace vantrel {

using nlohmann::json;

namespace {
std::string pairKey(const std::string& conversationId, const std::string& userId) {
  return conversationId + ":" + userId;
}
// A static object, so the returned reference stays valid after the call.
const std::set<std::string>& emptySet() {
  static const std::set<std::string> empty;
  return empty;
}
}  // namespace

TypingState TypingNotifier::build() {
  if (auto socket = ref().read(socketProvider)) {
    sub_ = socket->events(kTyping).listen([this](const json& p) { onTyping(p); });
    // The sender's message ends their typing wherever it shows, the list of a closed chat too.
    messageSub_ = socket->events(kMessageNew).listen([this](const json& p) { onMessage(p); });
  }
  ref().onDispose([this] {
    sub_.cancel();
    messageSub_.cancel();
    // The timer callbacks capture `this`, so pending ones must go together with the notifier.
    timers_.clear();
  });
  // A fresh map for each build, so states still held from an earlier build keep their own. The
  // version is not reset.
  map_ = std::make_shared<TypingMap>();
  return TypingState(map_, ++version_);
}

void TypingNotifier::onTyping(const json& p) {
  if (!p.is_object()) return;
  auto text = [&p](const char* key) -> std::string {
    return p.contains(key) && p[key].is_string() ? p[key].get<std::string>() : std::string();
  };
  const std::string conversationId = text("conversationId");
  const std::string userId = text("userId");
  if (conversationId.empty() || userId.empty()) return;
  // Drops the pending expiry first, so an old timer cannot remove a user whose notice has just
  // been renewed.
  timers_.erase(pairKey(conversationId, userId));
  // A missing or non-boolean `typing` counts as a stop.
  const bool typing = p.contains("typing") && p["typing"].is_boolean() && p["typing"].get<bool>();
  if (typing) {
    set(conversationId, userId, true);
    startTimer(conversationId, userId, kTypingExpiry);
  } else {
    // A stop does not remove the user yet. With a start at 0 s and a stop at 5 s they vanish at 7
    // s; a new start at 6 s cancels that, and they stay without flicker until 34 s.
    startTimer(conversationId, userId, kStopGrace);
  }
}

void TypingNotifier::onMessage(const json& p) {
  if (!p.is_object() || !p.contains("message") || !p["message"].is_object()) return;
  const json& m = p["message"];
  auto text = [&m](const char* key) -> std::string {
    return m.contains(key) && m[key].is_string() ? m[key].get<std::string>() : std::string();
  };
  const std::string conversationId = text("conversationId"), senderId = text("senderId");
  if (conversationId.empty() || senderId.empty()) return;
  // A message from someone not shown as typing ends here, before any timer or state is touched.
  if (auto it = map_->find(conversationId); it == map_->end() || !it->second.count(senderId)) return;
  clearUser(conversationId, senderId);
}

void TypingNotifier::startTimer(const std::string& conversationId, const std::string& userId,
                                std::chrono::milliseconds after) {
  // The ids are captured by value because the caller's strings are gone when the timer fires.
  timers_[pairKey(conversationId, userId)] = platform::Timer::once(after, [this, conversationId, userId] {
    // Moving the timer out keeps it alive until its own callback has returned.
    auto done = timers_.extract(pairKey(conversationId, userId));
    set(conversationId, userId, false);
  });
}

void TypingNotifier::clearUser(const std::string& conversationId, const std::string& userId) {
  timers_.erase(pairKey(conversationId, userId));
  set(conversationId, userId, false);
}

void TypingNotifier::set(const std::string& conversationId, const std::string& userId, bool typing) {
  if (!mounted()) return;
  if (typing) {
    // A repeated start finds the user already present and publishes nothing; the caller still
    // renews the expiry.
    if (!(*map_)[conversationId].insert(userId).second) return;
  } else {
    auto it = map_->find(conversationId);
    if (it == map_->end() || it->second.erase(userId) == 0) return;
    // Removing the emptied set keeps the rule that an entry means somebody is typing, on which
    // TypingState's empty() and count() rely.
    if (it->second.empty()) map_->erase(it);
  }
  // The map pointer stays the same, so the higher version is what makes this state unequal to the
  // one before.
  setState(TypingState(map_, ++version_));
}

const platform::state::NotifierProvider<TypingNotifier> typingProvider({.name = "typing", .scope = platform::state::Scope::session});

const platform::state::ProviderFamily<std::set<std::string>, std::string> typingForConversationProvider(
    [](platform::state::Ref& ref, const std::string& conversationId) {
      const auto& map = ref.watch(typingProvider);
      auto it = map.find(conversationId);
      // The lambda returns the set by value, so a reader gets a copy that later in-place changes
      // to the map do not alter.
      return it == map.end() ? emptySet() : it->second;
    },
    {.name = "typingForConversation", .scope = platform::state::Scope::session});

}  // namespace vantrel
