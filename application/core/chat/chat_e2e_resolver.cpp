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

namespace {

bool sameJson(const auto& a, const auto& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || a->toJson() == b->toJson();
}

}  // namespace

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
  const std::string me = host_.meId();
  if (!me.empty() && m.senderId == me) return needsE2eDecryptRetry(m);
  if (host_.container().read(e2eServiceProvider)->shouldSkipDecryptRetry(m.id)) return false;
  return needsE2eDecryptRetry(m);
}

void ChatE2eResolver::scheduleRetry() {
  if (retryRunning_) return;
  const auto& list = host_.chatState().messages;
  if (std::none_of(list.begin(), list.end(), [this](const Message& m) { return needsRetryFor(m); })) return;
  // The timer is cancelled when the chat closes, so it only ever fires for the open chat.
  retryTimer_ = platform::Timer::once(kDecryptRetryGap, [this] { host_.spawn(reresolveUndecrypted()); });
}

Task<void> ChatE2eResolver::reresolveUndecrypted() {
  auto life = host_.openLifetime();
  auto needs = [this](const Message& m) { return needsRetryFor(m); };
  if (retryRunning_) co_return;
  const auto& messages = host_.chatState().messages;
  auto first = std::find_if(messages.begin(), messages.end(), needs);
  if (first == messages.end()) co_return;
  retryRunning_ = true;
  std::exception_ptr failure;
  try {
    const Message before = *first;
    auto t = resolve(before);
    Message resolved = co_await platform::guarded(life, std::move(t));
    Message merged = mergeReloadedWithPrior(resolved, &before);
    if (auto current = host_.findById(merged.id)) {
      const bool same = current->id == merged.id && current->text == merged.text &&
                        sameJson(current->galleryAlbum, merged.galleryAlbum) &&
                        current->encrypted == merged.encrypted && sameJson(current->media, merged.media);
      if (!same) {
        host_.replaceInPlace(merged);
        if (!needsRetryFor(merged)) {
          json row{{"id", merged.id},
                   {"conversationId", merged.conversationId},
                   {"senderId", merged.senderId},
                   {"type", merged.type},
                   {"createdAt", formatIsoTime(merged.createdAt)},
                   {"encrypted", merged.ciphertext && !merged.ciphertext->empty()}};
          if (merged.ciphertext) row["ciphertext"] = *merged.ciphertext;
          if (merged.e2eHeader) row["e2eHeader"] = *merged.e2eHeader;
          host_.storeRow(storageRowForMessage(merged, row));
        }
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  retryRunning_ = false;
  const auto& now = host_.chatState().messages;
  if (std::any_of(now.begin(), now.end(), needs)) scheduleRetry();
  if (failure) std::rethrow_exception(failure);
}

void ChatE2eResolver::close() {
  retryTimer_.cancel();
  retryRunning_ = false;
  lastE2eEnabled_.reset();
}

}  // namespace vantrel
