/*
 * Lets code that knows only the upload port reach the account's queue. Each call finds the queue
 * notifier in the container it was given and forwards to it, so the port keeps no state of its own
 * and one instance serves whichever session is named. installMediaUploadQueuePort hands that
 * instance to the port's setter.
 */
#include <memory>

#include "application/core/upload/media_upload_port.h"
#include "application/services/upload/media_upload_queue.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

// Each call goes to the queue of the container it names (the signed-in account's session).
class QueueUploadPort : public MediaUploadPort {
 public:
  std::string enqueue(platform::state::ProviderContainer& container, MediaUploadItem item, MediaUploadWork run,
                      MediaUploadEnqueueOptions options) override {
    auto& queue = platform::state::notifierOf(container, mediaUploadQueueProvider);
    // The item is taken by value and taken apart here: its fields are moved into the queue's
    // separate parameters.
    return queue.enqueue(std::move(item.conversationId), item.kind, std::move(item.fileName),
                         std::move(item.localPath), std::move(item.foregroundKey), std::move(run),
                         std::move(options));
  }
  platform::Task<MediaUploadWaitResult> enqueueAndWait(platform::state::ProviderContainer& container,
                                                       MediaUploadItem item, MediaUploadWork run,
                                                       MediaUploadWaitOptions options) override {
    auto& queue = platform::state::notifierOf(container, mediaUploadQueueProvider);
    // Returns the queue's own task without awaiting it; the job is already queued when this call
    // returns.
    return queue.enqueueAndWait(std::move(item.conversationId), item.kind, std::move(item.fileName),
                                std::move(item.localPath), std::move(item.foregroundKey), std::move(run),
                                std::move(options));
  }
  bool hasActiveLocalPath(platform::state::ProviderContainer& container, const std::string& localPath,
                          const std::string& conversationId) override {
    return platform::state::notifierOf(container, mediaUploadQueueProvider).hasActiveLocalPath(localPath, conversationId);
  }
};

}  // namespace

void installMediaUploadQueuePort() { setMediaUploadPort(std::make_shared<QueueUploadPort>()); }

}  // namespace vantrel
