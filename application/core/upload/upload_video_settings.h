#pragma once
// The video upload presets and the process-wide defaults that video preparation falls back on
// when its caller names none; the chat preferences keep them current.
#include <string>

namespace vantrel {

enum class UploadVideoQuality { sd, hd, twoK };
enum class UploadVideoEncoder { auto_, native, ffmpeg };

// "SD", "HD", "2K".
const char* uploadVideoQualityLabel(UploadVideoQuality q);
// "sd", "hd", "two_k" / "auto", "native", "ffmpeg": the stored forms.
const char* storedName(UploadVideoQuality q);
const char* storedName(UploadVideoEncoder e);
// Anything unknown reads as hd / auto.
UploadVideoQuality parseUploadVideoQuality(const std::string& stored);
UploadVideoEncoder parseUploadVideoEncoder(const std::string& stored);
// The pixel bound of a preset: 720, 1080, 1440.
int uploadVideoEdgeLimit(UploadVideoQuality q);
// The preset's target bit rate: 2.5, 6 and 8 Mbit/s.
long long uploadVideoBitrateTarget(UploadVideoQuality q);

UploadVideoQuality currentUploadVideoQuality();
UploadVideoEncoder currentUploadVideoEncoder();
void setCurrentUploadVideoQuality(UploadVideoQuality q);
void setCurrentUploadVideoEncoder(UploadVideoEncoder e);

// The benign failure of the external media tool whose session has gone: a platform error with
// the code "SESSION_NOT_FOUND", or a text holding "PlatformError(SESSION_NOT_FOUND".
bool isExpectedFfmpegSessionGone(const std::exception* error, const std::string& errorText);

}  // namespace vantrel
