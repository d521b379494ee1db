/*
 * Turns the upload presets into labels, stored names, pixel bounds and bit rates, and holds the
 * process-wide default quality and encoder. A preference is written with storedName and read back
 * with the matching parse function, so both sets of strings must stay in step. The defaults start
 * as hd and auto and change only through the two setters.
 */
#include "application/core/upload/upload_video_settings.h"

#include <atomic>
#include <exception>

#include "application/core/errors/app_errors.h"

namespace vantrel {

namespace {
// Each default is atomic on its own, so one thread may load it while another stores; nothing ties
// the two values together.
std::atomic<UploadVideoQuality> defaultQuality{UploadVideoQuality::hd};
std::atomic<UploadVideoEncoder> defaultEncoder{UploadVideoEncoder::auto_};
}  // namespace

const char* uploadVideoQualityLabel(UploadVideoQuality q) {
  switch (q) {
    case UploadVideoQuality::sd: return "SD";
    case UploadVideoQuality::hd: return "HD";
    case UploadVideoQuality::twoK: return "2K";
  }
  // Reached when `q` holds a number outside the enumerators, for instance after a cast; the other
  // quality functions fall back to the hd value in the same way.
  return "HD";
}

const char* storedName(UploadVideoQuality q) {
  switch (q) {
    case UploadVideoQuality::sd: return "sd";
    case UploadVideoQuality::hd: return "hd";
    case UploadVideoQuality::twoK: return "two_k";
  }
  return "hd";
}

const char* storedName(UploadVideoEncoder e) {
  switch (e) {
    case UploadVideoEncoder::auto_: return "auto";
    case UploadVideoEncoder::native: return "native";
    case UploadVideoEncoder::ffmpeg: return "ffmpeg";
  }
  return "auto";
}

UploadVideoQuality parseUploadVideoQuality(const std::string& s) {
  if (s == "sd") return UploadVideoQuality::sd;
  if (s == "two_k") return UploadVideoQuality::twoK;
  return UploadVideoQuality::hd;
}

UploadVideoEncoder parseUploadVideoEncoder(const std::string& s) {
  if (s == "native") return UploadVideoEncoder::native;
  if (s == "ffmpeg") return UploadVideoEncoder::ffmpeg;
  return UploadVideoEncoder::auto_;
}

int uploadVideoEdgeLimit(UploadVideoQuality q) {
  switch (q) {
    case UploadVideoQuality::sd: return 720;
    case UploadVideoQuality::hd: return 1080;
    case UploadVideoQuality::twoK: return 1440;
  }
  return 1080;
}

long long uploadVideoBitrateTarget(UploadVideoQuality q) {
  switch (q) {
    case UploadVideoQuality::sd: return 2500000;
    case UploadVideoQuality::hd: return 6000000;
    case UploadVideoQuality::twoK: return 8000000;
  }
  return 6000000;
}

UploadVideoQuality currentUploadVideoQuality() { return defaultQuality.load(); }
UploadVideoEncoder currentUploadVideoEncoder() { return defaultEncoder.load(); }
void setCurrentUploadVideoQuality(UploadVideoQuality q) { defaultQuality.store(q); }
void setCurrentUploadVideoEncoder(UploadVideoEncoder e) { defaultEncoder.store(e); }

bool isExpectedFfmpegSessionGone(const std::exception* error, const std::string& errorText) {
  // `error` may be null: dynamic_cast then gives null and the text alone decides, as it does for a
  // PlatformError with another code.
  if (auto* p = dynamic_cast<const PlatformError*>(error); p && p->code == "SESSION_NOT_FOUND") return true;
  return errorText.find("PlatformError(SESSION_NOT_FOUND") != std::string::npos;
}

}  // namespace vantrel
