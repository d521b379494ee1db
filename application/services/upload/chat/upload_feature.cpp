#include "application/services/upload/chat/upload_feature.h"

#include "application/core/chat/chat_media_uploader.h"
#include "application/core/shell/feature_registry.h"
#include "application/services/upload/chat/chat_image_upload.h"

namespace vantrel {

void registerUploadFeature(FeatureRegistry&) { setChatMediaUploader(uploadChatMedia); }

}  // namespace vantrel
