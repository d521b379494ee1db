/*
 * Chooses which media address of a message to fetch ahead and downloads the chosen ones one at a
 * time. The message-level calls narrow down to `prefetchUrl`, then `enqueue`, which drops
 * duplicates and cached files, then `pump`, which starts `run`; `run` calls `pump` again when it
 * ends, and so the queue drains. A key stays in `pendingKeys_` from queueing until its job is
 * dropped or finished. No lock guards this shared state.
 */
#include "application/core/chat/prefs/media_prefetch.h"

#include <glib.h>

#include "application/core/shell/feature_registry.h"

namespace vantrel {

MediaPrefetch& MediaPrefetch::instance() {
  static MediaPrefetch prefetch;
  return prefetch;
}

void MediaPrefetch::setFetcher(Fetcher fetcher, KeyOf keyOf, IsCached isCached) {
  fetcher_ = std::move(fetcher);
  keyOf_ = std::move(keyOf);
  isCached_ = std::move(isCached);
}

void MediaPrefetch::setEnabled(bool on) {
  enabled_ = on;
  if (!on) cancelPending();
}

void MediaPrefetch::cancelPending() {
  // A running job has already left the queue, so its key stays until `run` erases it.
  for (const auto& job : queue_) pendingKeys_.erase(job.key);
  queue_.clear();
}

bool MediaPrefetch::canRun() const { return enabled_ && fetcher_ && !featureRegistry().heavyWorkHeld(); }

bool MediaPrefetch::shouldPrefetchMessage(const Message& m, const std::optional<std::string>& ownUserId) {
  if (m.deleted || !m.media || (m.type != "image" && m.type != "video")) return false;
  if (ownUserId && m.senderId == *ownUserId) return false;
  const auto& media = *m.media;
  if (media.thumbUrl && !media.thumbUrl->empty()) return true;
  if (m.type == "video") return false;
  // A photo of unknown size is accepted; with a known size, 3145728 bytes passes and 3145729 does
  // not.
  return !media.url.empty() && (!media.size || *media.size <= kMaxPhotoBytes);
}

std::optional<std::string> MediaPrefetch::prefetchUrlFor(const Message& m, const std::optional<std::string>& ownUserId) {
  if (!shouldPrefetchMessage(m, ownUserId)) return std::nullopt;
  if (m.media->thumbUrl && !m.media->thumbUrl->empty()) return *m.media->thumbUrl;
  // A video without a thumbnail waits until it is played.
  return m.media->url;
}

void MediaPrefetch::prefetchMessages(std::shared_ptr<ApiClient> api, const std::vector<Message>& messages,
                                     const std::optional<std::string>& ownUserId) {
  if (!canRun()) return;
  std::size_t counted = 0;
  for (const auto& m : messages) {
    if (counted == kMaxPerList) break;
    auto url = prefetchUrlFor(m, ownUserId);
    if (!url) continue;
    // Counts eligible messages, not downloads: if 4 of the first 10 are already cached, at most 6
    // are queued.
    ++counted;
    if (!canRun()) break;
    prefetchUrl(api, *url);
  }
}

void MediaPrefetch::prefetchMessage(std::shared_ptr<ApiClient> api, const Message& message,
                                    const std::optional<std::string>& ownUserId) {
  if (auto url = prefetchUrlFor(message, ownUserId)) prefetchUrl(std::move(api), *url);
}

void MediaPrefetch::prefetchUrl(std::shared_ptr<ApiClient> api, const std::string& url) {
  // `rfind` from position 0 can match only at the start, which makes this a prefix test.
  if (!canRun() || url.empty() || url.rfind("pending:", 0) == 0) return;
  enqueue(std::move(api), url);
}

void MediaPrefetch::enqueue(std::shared_ptr<ApiClient> api, const std::string& url) {
  // Without `keyOf_` the address itself is the key, so two spellings of one file count as
  // different.
  const std::string key = keyOf_ ? keyOf_(api, url) : url;
  if (pendingKeys_.count(key)) return;
  // The cache lookup is synchronous here, so no other call can queue the key in between.
  bool cached = true;
  try {
    cached = isCached_ ? isCached_(api, key) : false;
  } catch (...) {
    return;
  }
  if (cached || !enabled_) return;
  pendingKeys_.insert(key);
  queue_.push_back({std::move(api), key, url});
  // A 41st entry pushes out the oldest; erasing its key lets that file be queued again later.
  while (queue_.size() > kMaxWaiting) {
    pendingKeys_.erase(queue_.front().key);
    queue_.pop_front();
  }
  pump();
}

void MediaPrefetch::pump() {
  if (!canRun()) return;
  while (inFlight_ == 0 && !queue_.empty()) {
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Raised before the start, so that `run` lowers a count that already includes its own job.
    ++inFlight_;
    run(std::move(job)).detach();
  }
}

platform::Task<void> MediaPrefetch::run(Job job) {
  if (enabled_ && fetcher_) {
    try {
      auto fetch = fetcher_(job.api, job.url);
      co_await std::move(fetch);
    } catch (const std::exception& e) {
      // A failed prefetch only means the file is fetched when it is shown.
      g_debug("MediaPrefetch: %s", e.what());
    }
  }
  // Released after a failure too, and before `pump`, which needs the zero count to start the next
  // job.
  pendingKeys_.erase(job.key);
  if (inFlight_ > 0) --inFlight_;
  pump();
}

}  // namespace vantrel
