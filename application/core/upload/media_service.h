#pragma once
// The client of the server's media upload endpoints: prepares a file, names its MIME type and
// sends it in one multipart request (up to 12 MiB) or through the resumable protocol (above).
// Holds only the REST client; callers make one where they need it.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/chat/media_info.h"
#include "application/models/media/media_bank_item.h"
#include "application/core/upload/media_upload_job.h"
#include "application/core/upload/upload_video_settings.h"
#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

struct MediaUploadOptions {
  platform::CancellationToken cancelToken;
  std::optional<std::string> fileName;
  std::optional<std::string> mimeTypeOverride;
  UploadProgressFn onProgress;
  bool preserveOriginal = false;
  bool skipPrepare = false;
  std::optional<std::string> uploadKind;  // "image", "video", "audio" or "file"
  std::optional<UploadVideoQuality> uploadQuality;
};

class MediaService {
 public:
  static constexpr std::chrono::seconds kSendTimeout{7200};
  static constexpr std::chrono::seconds kReceiveTimeout{300};

  explicit MediaService(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  platform::Task<MediaInfo> uploadFile(std::string localPath, MediaUploadOptions options = {});
  // The same upload, giving the server's whole "media" object (fields the model does not know
  // included).
  platform::Task<nlohmann::json> uploadFileJson(std::string localPath, MediaUploadOptions options = {});
  platform::Task<MediaBankItem> uploadToBank(std::string localPath, platform::CancellationToken cancelToken,
                                             std::optional<std::string> clientUploadId,
                                             std::optional<std::string> fileName, UploadProgressFn onProgress,
                                             std::optional<std::string> uploadKind = std::nullopt);

  // 16 secure random bytes, base64url without padding (22 characters).
  static std::string newMediaBankClientUploadId();
  // The caller's name trimmed when not blank, else the path's last segment.
  static std::string uploadFileName(const std::string& path, const std::optional<std::string>& name);

 private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace vantrel
