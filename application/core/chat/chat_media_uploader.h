#pragma once
// How the chat uploads the file of a media message inside an upload-queue job: the uploader the
// upload feature installs (chat image preparation, HQ copy, end-to-end encryption, the sender's
// local copy), or until then a plain upload that refuses end-to-end chats.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/upload/media_upload_job.h"
#include "application/core/upload/upload_video_settings.h"
#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// What an earlier attempt of the same job already stored, so a retry does not send it again.
struct ChatMediaUploadMemo {
  std::optional<nlohmann::json> mainMedia;
};

struct ChatMediaUploadRequest {
  std::string conversationId;
  bool e2e = false;             // the conversation's flag when the job runs
  std::string type;             // "image", "video", "audio" or "file"
  std::string localPath;
  std::string fileName;
  std::optional<std::string> mimeType;
  bool imageHq = false;
  std::optional<UploadVideoQuality> uploadQuality;  // "video": the preset of this send
  std::optional<std::string> iconPath;  // "file": a package's launcher icon already at hand
  platform::CancellationToken cancel;
  UploadProgressFn onProgress;
  std::shared_ptr<ChatMediaUploadMemo> memo;  // kept by the job across its attempts
};

// Gives the uploaded media JSON of the message.
using ChatMediaUploader =
    std::function<platform::Task<nlohmann::json>(std::shared_ptr<ApiClient> api, ChatMediaUploadRequest request)>;

void setChatMediaUploader(ChatMediaUploader uploader);
const ChatMediaUploader& chatMediaUploader();

}  // namespace vantrel
