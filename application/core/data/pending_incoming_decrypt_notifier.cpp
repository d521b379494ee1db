/*
 * Tracks conversation and sender pairs in two places: the published map of sender sets and a
 * private timer per pair. hold() marks a pair and starts its timer, release() undoes both, and the
 * timer ends in release() too. The family at the end narrows the map to one conversation.
 */
#include "application/core/data/pending_incoming_decrypt_notifier.h"

namespace vantrel {

namespace {
std::string pairKey(const std::string& conversationId, const std::string& senderId) {
  return conversationId + ":" + senderId;
}
const std::set<std::string>& emptySet() {
  static const std::set<std::string> empty;
  return empty;
}
}  // namespace

PendingDecryptMap PendingIncomingDecryptNotifier::build() {
  ref().onDispose([this] { timers_.clear(); });
  return {};
}

void PendingIncomingDecryptNotifier::hold(const std::string& conversationId, const std::string& senderId) {
  if (!mounted()) return;
  const std::string key = pairKey(conversationId, senderId);
  // A repeated hold replaces the pair's timer, so the wait starts again from the latest message.
  timers_.erase(key);
  PendingDecryptMap next = state();
  next[conversationId].insert(senderId);
  setState(std::move(next));
  timers_[key] = platform::Timer::once(kAutoRelease, [this, conversationId, senderId] {
    // Taking the node out first keeps this timer alive while release() erases the same key and
    // finds nothing there.
    auto self = timers_.extract(pairKey(conversationId, senderId));  // released after the callback
    release(conversationId, senderId);
  });
}

void PendingIncomingDecryptNotifier::release(const std::string& conversationId, const std::string& senderId) {
  timers_.erase(pairKey(conversationId, senderId));
  if (!mounted()) return;
  const auto& current = state();
  auto it = current.find(conversationId);
  if (it == current.end() || it->second.count(senderId) == 0) return;
  PendingDecryptMap next = current;
  auto& senders = next[conversationId];
  senders.erase(senderId);
  // No empty set stays behind: with senders a and b held, releasing a leaves {b}, and releasing b
  // removes the conversation.
  if (senders.empty()) next.erase(conversationId);
  setState(std::move(next));
}

const platform::state::NotifierProvider<PendingIncomingDecryptNotifier> pendingIncomingDecryptProvider(
    {.name = "pendingIncomingDecrypt", .scope = platform::state::Scope::session});

const platform::state::ProviderFamily<std::set<std::string>, std::string>
    pendingIncomingDecryptForConversationProvider(
        [](platform::state::Ref& ref, const std::string& conversationId) {
          const auto& map = ref.watch(pendingIncomingDecryptProvider);
          auto it = map.find(conversationId);
          return it == map.end() ? emptySet() : it->second;
        },
        {.name = "pendingIncomingDecryptForConversation", .scope = platform::state::Scope::session});

}  // namespace vantrel
