#pragma once
// What state code asks of the account's upload queue: a job of file work run in the queue's
// order with its retries, or the same awaited to its end, and whether a file already uploads to
// a conversation. The queue itself lives above the kernel (services/upload) and installs this
// port when the upload feature registers.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/core/upload/media_upload_job.h"
#include "platform/async/cancellation.h"
#include "platform/async/completer.h"
#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// The work of one job: it gets the current attempt's cancellation token and the progress callback.
using MediaUploadWork = std::function<platform::Task<void>(platform::CancellationToken, UploadProgressFn)>;
using MediaUploadErrorFn = std::function<void(std::exception_ptr error, const std::string& userText)>;

struct MediaUploadEnqueueOptions {
  std::function<void()> onComplete;
  MediaUploadErrorFn onError;
  std::optional<std::string> outboxId;
  std::shared_ptr<platform::Completer<MediaUploadWaitResult>> waitCompleter;
};
struct MediaUploadWaitOptions {
  std::function<void()> onComplete;
  MediaUploadErrorFn onError;
  std::function<void()> onQueued;
  std::optional<std::string> outboxId;
};

// One file for the queue: the conversation it belongs to (or kMediaBankUploadConversation, ...),
// the row's kind and name, the file, and the key of the view that shows it in the foreground.
struct MediaUploadItem {
  std::string conversationId;
  MediaUploadKind kind = MediaUploadKind::file;
  std::string fileName;
  std::string localPath;
  std::optional<std::string> foregroundKey;
};

class MediaUploadPort {
 public:
  virtual ~MediaUploadPort() = default;
  // The job's id.
  virtual std::string enqueue(platform::state::ProviderContainer& container, MediaUploadItem item, MediaUploadWork run,
                              MediaUploadEnqueueOptions options) = 0;
  virtual platform::Task<MediaUploadWaitResult> enqueueAndWait(platform::state::ProviderContainer& container,
                                                               MediaUploadItem item, MediaUploadWork run,
                                                               MediaUploadWaitOptions options) = 0;
  virtual bool hasActiveLocalPath(platform::state::ProviderContainer& container, const std::string& localPath,
                                  const std::string& conversationId) = 0;
};

void setMediaUploadPort(std::shared_ptr<MediaUploadPort> port);
const std::shared_ptr<MediaUploadPort>& installedMediaUploadPort();
// The installed port; a StateError when none is (a build without the upload feature).
MediaUploadPort& mediaUploadPort();

}  // namespace vantrel
