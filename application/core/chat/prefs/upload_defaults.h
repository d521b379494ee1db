#pragma once
// The upload pipeline's process-wide defaults that the chat preferences set (at start-up and on
// every change). The video preset and encoder are the pipeline's own current values
// (upload_video_settings.h); kept here: whether the capture preview starts with high-quality
// photo sending.
#include "application/core/upload/upload_video_settings.h"

namespace vantrel {

bool defaultUploadImageHq();  // false until set
void setDefaultUploadImageHq(bool hq);

}  // namespace vantrel
