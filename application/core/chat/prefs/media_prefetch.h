#pragma once
// Background prefetch of chat media: the display file (thumbnail, else a photo itself) of at most 10
// eligible messages per call, fetched one at a time while prefetching is on. The media cache
// installs the download itself (`setFetcher`); until it does, nothing is queued.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/message.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

class MediaPrefetch {
 public:
  // Downloads one address into the media cache.
  using Fetcher = std::function<platform::Task<void>(std::shared_ptr<ApiClient>, std::string url)>;

  static MediaPrefetch& instance();

  void setFetcher(Fetcher fetcher);
  // Off drops every queued job at once; a download already running finishes.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }

  // Queues the first 10 eligible messages: not deleted, with media, "image" or "video", not sent
  // by `ownUserId`. Nothing while off or without a fetcher.
  void prefetchMessages(std::shared_ptr<ApiClient> api, const std::vector<Message>& messages,
                        const std::optional<std::string>& ownUserId);
  std::size_t queuedCount() const { return queue_.size(); }

  // The address prefetched for a message, or none when it is not eligible.
  static std::optional<std::string> prefetchUrlFor(const Message& m, const std::optional<std::string>& ownUserId);

 private:
  struct Job {
    std::shared_ptr<ApiClient> api;
    std::string url;
  };
  platform::Task<void> drain();

  bool enabled_ = false;
  bool draining_ = false;
  Fetcher fetcher_;
  std::deque<Job> queue_;
};

}  // namespace vantrel
