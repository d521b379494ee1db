/*
 * Keeps one shared upload queue port in a function-local static, which the setter replaces and
 * both getters read.
 */
#include "application/core/upload/media_upload_port.h"

#include "application/core/errors/app_errors.h"

namespace vantrel {

namespace {

std::shared_ptr<MediaUploadPort>& installed() {
  static std::shared_ptr<MediaUploadPort> port;
  return port;
}

}  // namespace

// Installing null uninstalls: mediaUploadPort() then throws again.
void setMediaUploadPort(std::shared_ptr<MediaUploadPort> port) { installed() = std::move(port); }
const std::shared_ptr<MediaUploadPort>& installedMediaUploadPort() { return installed(); }

MediaUploadPort& mediaUploadPort() {
  if (!installed()) throw StateError("No upload queue");
  return *installed();
}

}  // namespace vantrel
