#pragma once
// Cuts the chosen range out of a video, so that only what the user kept leaves the device: the
// range is decoded and encoded again (H.264 at the upload preset's bit rate, AAC) into a new MP4
// "trimmed_<ms>.mp4" in the camera's private folder, created exclusively. Frames before the range
// are dropped after decoding, so the cut lands on the chosen frame rather than on a key frame.
#include <string>

#include "application/core/upload/upload_video_settings.h"
#include "platform/async/task.h"

namespace vantrel {

// The new file's path; fails with a PlatformError ("ENCODER_MISSING", "TRANSCODE_FAILED") and
// leaves no file behind. Runs on a worker.
platform::Task<std::string> trimCapturedVideo(std::string path, long long startMs, long long endMs,
                                              UploadVideoQuality quality);
// The same, blocking (workers, tests).
void trimVideoRangeNow(const std::string& source, const std::string& destination, long long startMs, long long endMs,
                       long long bitrate);

}  // namespace vantrel
