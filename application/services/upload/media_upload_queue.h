#pragma once
// The one in-memory list of file uploads of the signed-in account. Jobs run one at a time in
// insertion order; transient failures get two more attempts 1.5 s and 3 s later; phase, progress
// and speed are published as immutable snapshots (phase and total changes at once, the rest
// through one coalescing timer); an ended job leaves the list 4 s later. Nothing is persisted.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/upload/media_upload_job.h"
#include "application/core/upload/media_upload_port.h"
#include "platform/async/cancellation.h"
#include "platform/async/completer.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

class MediaUploadQueueNotifier : public platform::state::Notifier<MediaUploadJobList> {
 public:
  static constexpr int kAttempts = 3;
  static constexpr std::chrono::milliseconds kRetryStep{1500};
  static constexpr std::chrono::milliseconds kPruneDelay{4000};
  static constexpr std::chrono::milliseconds kPublishDelay{120};
  static constexpr std::chrono::milliseconds kPublishDelayKeyboard{280};
  static constexpr std::chrono::milliseconds kPublishDelayVideoPrep{350};
  static constexpr std::chrono::milliseconds kSpeedSampleGap{350};

  MediaUploadJobList build() override;

  std::string enqueue(std::string conversationId, MediaUploadKind kind, std::string fileName, std::string localPath,
                      std::optional<std::string> foregroundKey, MediaUploadWork run,
                      MediaUploadEnqueueOptions options = {});
  platform::Task<MediaUploadWaitResult> enqueueAndWait(std::string conversationId, MediaUploadKind kind,
                                                       std::string fileName, std::string localPath,
                                                       std::optional<std::string> foregroundKey, MediaUploadWork run,
                                                       MediaUploadWaitOptions options = {});
  void cancel(const std::string& jobId);
  void cancelActiveForConversation(const std::string& conversationId);
  void sendToBackground(const std::string& jobId);
  bool hasActiveLocalPath(const std::string& localPath, const std::string& conversationId) const;
  int completedCount() const { return completedCount_; }

 private:
  struct Job;
  bool isCancelled(const Job& job) const;
  void markCancelled(const std::shared_ptr<Job>& job);
  void startDrain();
  platform::Task<void> drain();
  platform::Task<void> runJob(std::shared_ptr<Job> job);
  UploadProgressFn progressCallback(const std::shared_ptr<Job>& job);
  void onProgress(Job& job, MediaUploadPhase phase, double fraction, std::optional<std::int64_t> total);
  void updateSpeed(Job& job);
  void publishNow();
  void publishDebounced();
  void flush();
  void schedulePrune(const std::string& jobId);
  std::shared_ptr<Job> find(const std::string& jobId) const;

  std::vector<std::shared_ptr<Job>> jobs_;
  bool draining_ = false;
  platform::Timer publishTimer_;
  std::map<std::string, platform::Timer> pruneTimers_;
  int completedCount_ = 0;
  platform::TaskScope scope_;
};

// Per account: ends at sign-out, which cancels the running job.
extern const platform::state::NotifierProvider<MediaUploadQueueNotifier> mediaUploadQueueProvider;

// Makes this queue the upload port of state code (core/upload/media_upload_port.h); the upload
// feature calls it when it registers.
void installMediaUploadQueuePort();

}  // namespace vantrel
