#pragma once
// Background prefetch of chat media into the media cache: the display file (thumbnail, else a
// photo of at most 3 MiB) of at most 10 eligible messages per list, one download at a time, at
// most 40 waiting (a burst keeps the newest), nothing while heavy work is held back. The media
// cache installs the download and its lookup (`setFetcher`); until it does, nothing is queued.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/models/chat/message.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

class MediaPrefetch {
 public:
  static constexpr std::size_t kMaxPerList = 10;
  static constexpr std::size_t kMaxWaiting = 40;
  static constexpr std::int64_t kMaxPhotoBytes = 3145728;

  // Downloads one stored media URL into the media cache.
  using Fetcher = std::function<platform::Task<void>(std::shared_ptr<ApiClient>, std::string url)>;
  // The cache key (absolute URL) of a stored media URL, and whether the cache holds it.
  using KeyOf = std::function<std::string(const std::shared_ptr<ApiClient>&, const std::string& url)>;
  using IsCached = std::function<bool(const std::shared_ptr<ApiClient>&, const std::string& key)>;

  static MediaPrefetch& instance();

  void setFetcher(Fetcher fetcher, KeyOf keyOf = {}, IsCached isCached = {});
  // Off drops every waiting entry at once; a download already running finishes.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  void cancelPending();

  void prefetchMessages(std::shared_ptr<ApiClient> api, const std::vector<Message>& messages,
                        const std::optional<std::string>& ownUserId);
  void prefetchMessage(std::shared_ptr<ApiClient> api, const Message& message,
                       const std::optional<std::string>& ownUserId);
  void prefetchUrl(std::shared_ptr<ApiClient> api, const std::string& url);

  static bool shouldPrefetchMessage(const Message& m, const std::optional<std::string>& ownUserId);
  // The address prefetched for a message, or none when it is not eligible.
  static std::optional<std::string> prefetchUrlFor(const Message& m, const std::optional<std::string>& ownUserId);

  std::size_t queuedCount() const { return queue_.size(); }
  std::size_t inFlight() const { return inFlight_; }
  bool isPendingKey(const std::string& key) const { return pendingKeys_.count(key) > 0; }

 private:
  struct Job {
    std::shared_ptr<ApiClient> api;
    std::string key;
    std::string url;
  };
  bool canRun() const;
  void enqueue(std::shared_ptr<ApiClient> api, const std::string& url);
  void pump();
  platform::Task<void> run(Job job);

  bool enabled_ = false;
  Fetcher fetcher_;
  KeyOf keyOf_;
  IsCached isCached_;
  std::set<std::string> pendingKeys_;
  std::deque<Job> queue_;
  std::size_t inFlight_ = 0;
};

}  // namespace vantrel
