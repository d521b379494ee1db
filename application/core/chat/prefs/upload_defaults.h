#pragma once
// The upload pipeline's process-wide defaults that the chat preferences set (at start-up and on
// every change): the video preset and encoder a job uses when it names none, and whether the
// capture preview starts with high-quality photo sending. Belongs with the upload pipeline; kept
// here until that module exists, under the names its callers use.

namespace vantrel {

enum class UploadVideoQuality { sd, hd, twoK };
enum class UploadVideoEncoder { auto_, native, ffmpeg };

UploadVideoQuality defaultUploadVideoQuality();  // hd until set
void setDefaultUploadVideoQuality(UploadVideoQuality q);
UploadVideoEncoder defaultUploadVideoEncoder();  // auto until set
void setDefaultUploadVideoEncoder(UploadVideoEncoder e);
bool defaultUploadImageHq();  // false until set
void setDefaultUploadImageHq(bool hq);

}  // namespace vantrel
