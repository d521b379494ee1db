#pragma once
// A picked or dropped file becomes one upload job whose result is sent as an image, video,
// audio or file message. The job reads the account's state through the container, not through
// the composer, so a job that starts after its chat closed still runs to its end.
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/chat/composer/composer_controller.h"
#include "application/core/chat/composer/media/media_upload_queue.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

struct ComposerMediaRequest {
  std::string conversationId;
  std::string path;
  std::string type;  // "image", "video", "audio" or "file"
  std::string fileName;
  std::string caption;
  std::optional<std::string> replyToId;  // taken when the job is queued
  std::optional<std::string> bubbleEffect;
  std::optional<long long> durationMs;
};

// The MIME type for an upload: the extension of the path (then the name), else by type.
std::string guessUploadMimeType(const std::string& path, const std::string& type, const std::string& fileName = {});
// "image"/"video" by extension (images and videos the preview can show), else "file".
std::string composerMediaTypeOfPath(const std::string& path);
std::string lastPathSegment(const std::string& path);

// Uploads the file and gives the media map. In an end-to-end chat the file goes up encrypted
// only; a conversation not known yet fails the job rather than upload in clear.
platform::Task<nlohmann::ordered_json> uploadComposerMedia(platform::state::ProviderContainer& container,
                                                           ComposerMediaRequest request,
                                                           composer_media::MediaUploadProgress progress);

// Queues the job; false (and nothing queued) when this file already uploads to this chat.
bool queueComposerMediaFile(platform::state::ProviderContainer& container, ComposerMediaRequest request,
                            ComposerSendFn send, std::function<void()> onComplete,
                            std::function<void(std::exception_ptr)> onError);

}  // namespace vantrel
