/*
 * Connects the upload services to the ports that the rest of the program calls: the upload queue,
 * the chat's media uploader and the GStreamer media tools.
 */
#include "application/services/upload/chat/upload_feature.h"

#include "application/core/chat/chat_media_uploader.h"
#include "application/core/shell/feature_registry.h"
#include "application/services/upload/chat/chat_image_upload.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/services/upload/video/gst_media_tools.h"

namespace vantrel {

void registerUploadFeature(FeatureRegistry&) {
  installMediaUploadQueuePort();
  setChatMediaUploader(uploadChatMedia);
  installGstMediaTools();
}

}  // namespace vantrel
