#pragma once
// The upload pipeline's process-wide defaults that the chat preferences set (at start-up and on
// every change): the video preset and encoder a job uses when it names none (the upload
// pipeline's own current values, so video preparation sees the choice), and whether the capture
// preview starts with high-quality photo sending.
#include "application/core/upload/upload_video_settings.h"

namespace vantrel {

UploadVideoQuality defaultUploadVideoQuality();  // hd until set
void setDefaultUploadVideoQuality(UploadVideoQuality q);
UploadVideoEncoder defaultUploadVideoEncoder();  // auto until set
void setDefaultUploadVideoEncoder(UploadVideoEncoder e);
bool defaultUploadImageHq();  // false until set
void setDefaultUploadImageHq(bool hq);

}  // namespace vantrel
