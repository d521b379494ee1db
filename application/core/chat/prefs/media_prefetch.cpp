#include "application/core/chat/prefs/media_prefetch.h"

#include <glib.h>

namespace vantrel {

namespace {
constexpr std::size_t kMaxPerCall = 10;
}  // namespace

MediaPrefetch& MediaPrefetch::instance() {
  static MediaPrefetch prefetch;
  return prefetch;
}

void MediaPrefetch::setFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }

void MediaPrefetch::setEnabled(bool on) {
  enabled_ = on;
  if (!on) queue_.clear();
}

std::optional<std::string> MediaPrefetch::prefetchUrlFor(const Message& m, const std::optional<std::string>& ownUserId) {
  if (m.deleted || !m.media || (m.type != "image" && m.type != "video")) return std::nullopt;
  if (ownUserId && m.senderId == *ownUserId) return std::nullopt;
  if (m.media->thumbUrl && !m.media->thumbUrl->empty()) return *m.media->thumbUrl;
  // Without a thumbnail only a photo is small enough to fetch ahead; a video waits until played.
  if (m.type == "image" && !m.media->url.empty()) return m.media->url;
  return std::nullopt;
}

void MediaPrefetch::prefetchMessages(std::shared_ptr<ApiClient> api, const std::vector<Message>& messages,
                                     const std::optional<std::string>& ownUserId) {
  if (!enabled_ || !fetcher_) return;
  std::size_t taken = 0;
  for (const auto& m : messages) {
    if (taken == kMaxPerCall) break;
    if (auto url = prefetchUrlFor(m, ownUserId)) {
      queue_.push_back({api, std::move(*url)});
      ++taken;
    }
  }
  if (!draining_ && !queue_.empty()) drain().detach();
}

platform::Task<void> MediaPrefetch::drain() {
  draining_ = true;
  while (!queue_.empty() && enabled_ && fetcher_) {
    Job job = std::move(queue_.front());
    queue_.pop_front();
    try {
      auto fetch = fetcher_(std::move(job.api), job.url);
      co_await std::move(fetch);
    } catch (const std::exception& e) {
      // A failed prefetch only means the file is fetched when it is shown.
      g_debug("MediaPrefetch: %s", e.what());
    }
  }
  draining_ = false;
}

}  // namespace vantrel
