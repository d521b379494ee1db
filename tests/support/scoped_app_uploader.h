#pragma once
#include <filesystem>

#include "application/core/chat/chat_media_uploader.h"
#include "application/core/upload/upload_private_files.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/sent_media_preview.h"
#include "application/services/upload/chat/chat_image_upload.h"
#include "platform/async/task.h"

namespace testsupport {

// The app's own chat uploader, with its private files and media cache in `dir`, for one scope.
// The uploader is process-wide and feature registration installs it once, so a test that sends
// media sets it itself and puts back what was there, whatever ran before it.
class ScopedAppUploader {
 public:
  explicit ScopedAppUploader(const std::filesystem::path& dir) : previous_(vantrel::chatMediaUploader()) {
    vantrel::UploadPrivateFiles::setRootForTesting(dir / "upload");
    vantrel::E2ePrivateFiles::setRootForTesting(dir / "private");
    vantrel::MediaCache::setRootsForTesting(dir / "support", dir / "cache");
    vantrel::setSentMediaPreviewRootForTesting(dir / "sent");
    vantrel::setChatMediaUploader(vantrel::uploadChatMedia);
  }
  ~ScopedAppUploader() {
    platform::blockOn(vantrel::MediaCache::manager()->flush());
    vantrel::setChatMediaUploader(previous_);
    vantrel::MediaCache::setRootsForTesting({}, {});
    vantrel::setSentMediaPreviewRootForTesting({});
    vantrel::E2ePrivateFiles::setRootForTesting({});
    vantrel::UploadPrivateFiles::setRootForTesting({});
  }
  ScopedAppUploader(const ScopedAppUploader&) = delete;
  ScopedAppUploader& operator=(const ScopedAppUploader&) = delete;

 private:
  vantrel::ChatMediaUploader previous_;
};

}  // namespace testsupport
