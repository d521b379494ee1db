#pragma once
// The least of the upload queue the composer needs until the upload pipeline takes over: jobs
// of one account run one at a time in enqueue order; each job's run step uploads and sends.
// Kept in its own namespace so the pipeline's queue can replace it without a clash.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel::composer_media {

enum class MediaUploadKind { image, video, audio, file };
enum class MediaUploadPhase { queued, preparing, uploading, finalizing, completed, failed, cancelled };

MediaUploadKind uploadKindOf(const std::string& type);

struct MediaUploadJobState {
  std::string id;
  std::string conversationId;
  MediaUploadKind kind = MediaUploadKind::file;
  std::string fileName;
  std::string localPath;
  MediaUploadPhase phase = MediaUploadPhase::queued;
  std::optional<double> progress;
  std::string error;
  bool isActive() const {
    return phase == MediaUploadPhase::queued || phase == MediaUploadPhase::preparing ||
           phase == MediaUploadPhase::uploading || phase == MediaUploadPhase::finalizing;
  }
  bool operator==(const MediaUploadJobState&) const = default;
};

using MediaUploadProgress = std::function<void(MediaUploadPhase, double)>;

class MediaUploadQueueNotifier : public platform::state::Notifier<std::vector<MediaUploadJobState>> {
 public:
  std::vector<MediaUploadJobState> build() override;
  // Adds a job and starts draining; gives the job id. onComplete / onError run after the job;
  // the caller guards them for its own lifetime.
  std::string enqueue(std::string conversationId, MediaUploadKind kind, std::string fileName, std::string localPath,
                      std::function<platform::Task<void>(MediaUploadProgress)> run, std::function<void()> onComplete = {},
                      std::function<void(std::exception_ptr)> onError = {});
  bool hasActiveLocalPath(const std::string& path, const std::string& conversationId) const;

 private:
  struct Job {
    std::string id;
    std::function<platform::Task<void>(MediaUploadProgress)> run;
    std::function<void()> onComplete;
    std::function<void(std::exception_ptr)> onError;
  };
  platform::Task<void> drain();
  void patch(const std::string& id, const std::function<void(MediaUploadJobState&)>& fn);

  std::deque<Job> pending_;
  bool draining_ = false;
};

// Session-scoped: the account's uploads end with its sign-out.
extern const platform::state::NotifierProvider<MediaUploadQueueNotifier> mediaUploadQueueProvider;

}  // namespace vantrel::composer_media
