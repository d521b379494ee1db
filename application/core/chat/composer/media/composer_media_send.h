#pragma once
// A picked or dropped file becomes one job of the account's upload queue whose result is sent as
// an image, video, audio or file message. The job reads the account's state through the
// container, not through the composer, so a job that starts after its chat closed still runs to
// its end.
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "application/core/upload/upload_video_settings.h"

#include <nlohmann/json.hpp>

#include "application/core/chat/composer/composer_controller.h"
#include "application/core/upload/media_upload_job.h"
#include "platform/async/cancellation.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

struct ChatMediaUploadMemo;

struct ComposerMediaRequest {
  std::string conversationId;
  std::string path;
  std::string type;  // "image", "video", "audio" or "file"
  std::string fileName;
  std::string caption;
  std::optional<std::string> replyToId;  // taken when the job is queued
  std::optional<std::string> bubbleEffect;
  std::optional<long long> durationMs;
  bool imageHq = false;                            // "image": also its HQ original
  std::optional<UploadVideoQuality> uploadQuality;  // "video": this clip's preset
};

// "image"/"video" by extension (images and videos the preview can show), else "file".
std::string composerMediaTypeOfPath(const std::string& path);
std::string lastPathSegment(const std::string& path);

// Uploads the file through the chat's media uploader and gives the media map. In an end-to-end
// chat the file goes up encrypted only; a conversation not known yet fails the job rather than
// upload in clear. `memo` keeps what an earlier attempt already stored.
platform::Task<nlohmann::ordered_json> uploadComposerMedia(platform::state::ProviderContainer& container,
                                                           ComposerMediaRequest request,
                                                           platform::CancellationToken cancel = {},
                                                           UploadProgressFn progress = {},
                                                           std::shared_ptr<ChatMediaUploadMemo> memo = {});

// Queues the job on the account's upload queue; false (and nothing queued) when this file
// already uploads to this chat. onError gets the failure once the queue gave up on it.
bool queueComposerMediaFile(platform::state::ProviderContainer& container, ComposerMediaRequest request,
                            ComposerSendFn send, std::function<void()> onComplete,
                            std::function<void(std::exception_ptr)> onError);

// One job whose result the caller waits for (the phone gallery's background sends): it uploads
// the file at standard quality and sends the message through `deliver`, which yields whether the
// message was delivered ("Gallery media message not delivered" fails the job otherwise). An
// active job for the same file in this chat counts as success at once, without a second upload.
// `onQueued` runs once the job is in the queue; `onError` gets each failure the queue gave up on.
platform::Task<MediaUploadWaitResult> enqueueComposerMediaAndWait(platform::state::ProviderContainer& container,
                                                                  ComposerMediaRequest request, ComposerSendFn deliver,
                                                                  std::function<void()> onQueued,
                                                                  std::function<void()> onComplete,
                                                                  std::function<void(std::exception_ptr)> onError);

}  // namespace vantrel
