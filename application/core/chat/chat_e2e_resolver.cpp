#include "application/core/chat/chat_e2e_resolver.h"

#include <algorithm>
#include <map>

#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/chat_host.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/previews/reply_preview.h"
#include "platform/async/guarded.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

Task<Message> ChatE2eResolver::resolve(Message message, std::optional<json> fallbackPayload,
                                       std::optional<std::string> fallbackPlaintext) {
  auto life = host_.openLifetime();
  if (message.encrypted && needsE2ePayloadFallback(message)) {
    auto e2e = host_.container().read(e2eServiceProvider);
    auto t = e2e->decryptIncoming(message, host_.conversationId());
    message = co_await platform::guarded(life, std::move(t));
    if (fallbackPayload && needsE2ePayloadFallback(message))
      message = E2eMessagePayload::applyFromPayload(message, *fallbackPayload);
    if ((!message.text || message.text->empty()) && fallbackPlaintext && !fallbackPlaintext->empty())
      message.text = fallbackPlaintext;
  }
  co_return enrichReplyPreview(message, host_.chatState().messages);
}

Task<std::vector<Message>> ChatE2eResolver::resolveAll(std::vector<Message> messages) {
  auto life = host_.openLifetime();
  std::vector<Message> resolved;
  resolved.reserve(messages.size());
  for (auto& m : messages) {
    auto t = resolve(std::move(m));
    resolved.push_back(co_await platform::guarded(life, std::move(t)));
  }
  for (auto& m : resolved) m = enrichReplyPreview(m, resolved);
  co_return resolved;
}

Task<void> ChatE2eResolver::reresolveAll() {
  auto life = host_.openLifetime();
  std::vector<Message> before = host_.chatState().messages.toVector();
  if (before.empty()) co_return;
  std::map<std::string, Message> prior;
  for (const auto& m : before) prior.emplace(m.id, m);
  auto t = resolveAll(before);
  auto resolved = co_await platform::guarded(life, std::move(t));
  std::map<std::string, Message> merged;
  for (auto& r : resolved) {
    auto it = prior.find(r.id);
    merged.emplace(r.id, mergeReloadedWithPrior(r, it == prior.end() ? nullptr : &it->second));
  }
  MessageList list = host_.chatState().messages;
  MessageChanges changes;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (auto it = merged.find(list[i].id); it != merged.end()) {
      changes.changed.push_back(it->first);
      list.replace(i, std::make_shared<const Message>(it->second));
    }
  host_.publish(std::move(list), std::move(changes));
}

void ChatE2eResolver::onE2eFlag(std::optional<bool> e2eEnabled) {
  if (e2eEnabled == lastE2eEnabled_) return;
  lastE2eEnabled_ = e2eEnabled;
  if (!host_.chatState().messages.empty()) host_.spawn(reresolveAll());
}

bool ChatE2eResolver::needsRetryFor(const Message& m) const {
  // Own messages too: one that no key opens is held like the partner's, and a pass never
  // spends itself on it again until the keys change.
  if (host_.container().read(e2eServiceProvider)->shouldSkipDecryptRetry(m.id)) return false;
  return needsE2eDecryptRetry(m);
}

void ChatE2eResolver::storeOpened(const Message& m) {
  // The opened copy, so the next start shows it from the store without opening it again.
  host_.storeRow(storageRowForMessage(m, json::parse(m.toJson().dump())));
}

Task<std::optional<Message>> ChatE2eResolver::tryOpen(const Message& m) {
  auto life = host_.openLifetime();
  try {
    auto t = resolve(m);
    Message opened = co_await platform::guarded(life, std::move(t));
    if (!needsE2eDecryptRetry(opened)) co_return opened;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // One message that fails to open never keeps the others out: it stays sealed, for a retry.
    host_.logDebug(std::string("decrypt failed: ") + e.what());
  }
  co_return std::nullopt;
}

Task<std::vector<Message>> ChatE2eResolver::openAll(std::vector<Message> messages) {
  auto life = host_.openLifetime();
  for (auto& m : messages) {
    if (!needsRetryFor(m)) continue;
    auto t = tryOpen(m);
    auto opened = co_await platform::guarded(life, std::move(t));
    if (!opened) continue;
    m = std::move(*opened);
    storeOpened(m);
  }
  co_return messages;
}

void ChatE2eResolver::scheduleRetry() {
  // A pass under way arms the next one when it ends.
  if (retryRunning_ || retryTimer_.isActive()) return;
  const auto& list = host_.chatState().messages;
  if (std::none_of(list.begin(), list.end(), [this](const Message& m) { return needsRetryFor(m); })) return;
  // The timer is cancelled when the chat closes, so it only ever fires for the open chat.
  retryTimer_ = platform::Timer::once(retryGap_, [this] { host_.spawn(retryPass()); });
}

void ChatE2eResolver::onKeysChanged() {
  retryGap_ = kDecryptRetryGap;
  if (retryRunning_) {
    passAgain_ = true;
    return;
  }
  retryTimer_.cancel();
  host_.spawn(retryPass());
}

Task<void> ChatE2eResolver::retryPass() {
  auto life = host_.openLifetime();
  if (retryRunning_) co_return;
  retryRunning_ = true;
  bool openedAny = false;
  std::exception_ptr failure;
  try {
    do {
      passAgain_ = false;
      // Every entry still sealed, newest first: one that does not open never holds up the others.
      std::vector<std::string> ids;
      for (const auto& m : host_.chatState().messages)
        if (needsRetryFor(m)) ids.push_back(m.id);
      for (const auto& id : ids) {
        const auto before = host_.findById(id);
        if (!before || !needsRetryFor(*before)) continue;
        auto t = tryOpen(*before);
        auto resolved = co_await platform::guarded(life, std::move(t));
        if (!resolved) continue;
        Message merged = mergeReloadedWithPrior(*resolved, &*before);
        if (needsE2eDecryptRetry(merged)) continue;
        if (auto current = host_.findById(merged.id); current && needsE2eDecryptRetry(*current)) {
          host_.replaceInPlace(merged);
          storeOpened(merged);
          openedAny = true;
        }
      }
    } while (passAgain_);
  } catch (...) {
    failure = std::current_exception();
  }
  retryRunning_ = false;
  // What is left could not be tried in full (no answer, no identity yet): asked again later,
  // less often while nothing opens.
  retryGap_ = openedAny ? kDecryptRetryGap : std::min(retryGap_ * 2, kLongestDecryptRetryGap);
  scheduleRetry();
  if (failure) std::rethrow_exception(failure);
}

void ChatE2eResolver::close() {
  retryTimer_.cancel();
  retryRunning_ = false;
  passAgain_ = false;
  retryGap_ = kDecryptRetryGap;
  lastE2eEnabled_.reset();
}

}  // namespace vantrel
