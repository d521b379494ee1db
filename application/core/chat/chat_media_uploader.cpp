/*
 * Holds the one replaceable function that uploads chat media, with a plain upload through
 * MediaService as the default, which refuses end-to-end chats.
 */
#include "application/core/chat/chat_media_uploader.h"

#include "application/core/errors/app_errors.h"
#include "application/core/upload/media_service.h"

namespace vantrel {

namespace {

platform::Task<nlohmann::json> plainUpload(std::shared_ptr<ApiClient> api, ChatMediaUploadRequest r) {
  // Without the encrypting uploader an end-to-end chat never gets a clear upload.
  if (r.e2e) throw StateError("Encrypted media upload is not available");
  // Lives in the coroutine's frame, so it outlasts the upload awaited below.
  MediaService service(api);
  MediaUploadOptions o;
  o.cancelToken = r.cancel;
  o.fileName = r.fileName;
  o.onProgress = r.onProgress;
  o.uploadKind = r.type;
  // Images go without the request's MIME type; other kinds pass it on.
  if (r.type != "image") o.mimeTypeOverride = r.mimeType;
  o.skipPrepare = r.type == "file";
  auto t = service.uploadFileJson(r.localPath, o);
  co_return co_await std::move(t);
}

ChatMediaUploader& slot() {
  static ChatMediaUploader uploader = plainUpload;
  return uploader;
}

}  // namespace

// An empty uploader restores the default, so the slot is not left without a function to call.
void setChatMediaUploader(ChatMediaUploader uploader) { slot() = uploader ? std::move(uploader) : plainUpload; }
const ChatMediaUploader& chatMediaUploader() { return slot(); }

}  // namespace vantrel
