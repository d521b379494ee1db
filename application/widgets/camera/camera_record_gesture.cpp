/*
 * Tracks what the shutter means at a given moment and does the arithmetic for the recording time
 * and tap focus. The flags decide the outcome: a tap is read against the lock first and the hold
 * second, and a slide counts just between recordingStarted and the lock.
 */
#include "application/widgets/camera/camera_record_gesture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantrel {

CameraRecordGesture::TapAction CameraRecordGesture::tap() {
  if (recording_ && locked_) return TapAction::stopAndKeep;
  if (holdStarted_) {
    holdStarted_ = false;
    return TapAction::endHold;
  }
  return TapAction::takePhoto;
}

void CameraRecordGesture::recordingStarted() {
  recording_ = true;
  locked_ = false;
  lockHintOpacity_ = kIdleHintOpacity;
}

void CameraRecordGesture::recordingStopped() {
  recording_ = false;
  locked_ = false;
  lockHintOpacity_ = kIdleHintOpacity;
}

bool CameraRecordGesture::move(double dx) {
  if (!recording_ || locked_) return false;
  if (dx >= kLockOffset) {
    locked_ = true;
    lockHintOpacity_ = 1.0;
    return true;
  }
  const double opacity = kIdleHintOpacity + 0.65 * std::clamp(dx / kLockOffset, 0.0, 1.0);
  // Compared with the last accepted opacity, so slow slides add up until they pass 0.08. Half way,
  // at dx = 36, the value is 0.675.
  if (std::abs(opacity - lockHintOpacity_) <= 0.08) return false;
  lockHintOpacity_ = opacity;
  return true;
}

bool CameraRecordGesture::holdEnded() {
  holdStarted_ = false;
  return recording_ && !locked_;
}

std::string formatCameraRecordDuration(std::chrono::milliseconds elapsed) {
  const long long s = std::max<long long>(0, elapsed.count() / 1000);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", (s / 60) % 60, s % 60);
  return buf;
}

std::optional<NormalizedPoint> previewTapToFocusPoint(double tapX, double tapY, double vw, double vh, double pw,
                                                      double ph, bool mirror) {
  if (vw <= 0 || vh <= 0 || pw <= 0 || ph <= 0) return std::nullopt;
  double scale = 0, dx = 0, dy = 0;
  // A 400 x 640 view over pw = 1280, ph = 720 is the wider one: scale 0.556, dy = -35.6. A tap at
  // (200, 0) gives (0.5, 0.05), as the top strip is cropped.
  if (vw / vh > ph / pw) {
    scale = vw / ph;
    dy = (vh - pw * scale) / 2;
  } else {
    scale = vh / pw;
    dx = (vw - ph * scale) / 2;
  }
  const double x = (tapX - dx) / scale, y = (tapY - dy) / scale;
  if (x < 0 || y < 0 || x > ph || y > pw) return std::nullopt;
  const double nx = std::clamp(x / ph, 0.0, 1.0), ny = std::clamp(y / pw, 0.0, 1.0);
  return NormalizedPoint{mirror ? 1.0 - nx : nx, ny};
}

}  // namespace vantrel
