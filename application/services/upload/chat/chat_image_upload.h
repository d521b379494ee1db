#pragma once
// The roads by which a chat's media file becomes the `media` object of its message, run inside
// an upload-queue job: a picture is prepared (kept or shrunk), encrypted whole in an end-to-end
// chat, uploaded, registered as the sender's local copy and, when asked, followed by its HQ
// original; other files are uploaded as they are, encrypted whole in an end-to-end chat (an
// Android package outside one also sends its launcher icon as the thumbnail). Nothing
// reaches the server in the clear from an end-to-end chat: a failed encryption fails the upload.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_media_uploader.h"
#include "application/core/upload/hq_image_cap.h"
#include "application/core/upload/media_service.h"
#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace vantrel {

platform::Task<nlohmann::json> uploadChatImageMedia(bool e2e, std::optional<std::string> fileName, MediaService service,
                                                    UploadProgressFn onProgress, std::string localPath,
                                                    platform::CancellationToken cancel, bool hq,
                                                    std::shared_ptr<ChatMediaUploadMemo> memo = nullptr);

// The chat's uploader (installed by the upload feature): pictures through `uploadChatImageMedia`,
// other files through the media service, end-to-end chats encrypted.
platform::Task<nlohmann::json> uploadChatMedia(std::shared_ptr<ApiClient> api, ChatMediaUploadRequest request);

}  // namespace vantrel
