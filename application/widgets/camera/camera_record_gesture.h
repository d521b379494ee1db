#pragma once
// The shutter's gestures while the in-app camera records: a hold records, sliding right locks
// the recording so it outlives the hold, a tap stops a locked one. Pure state, driven by the
// camera screen.
#include <chrono>
#include <optional>
#include <string>

namespace vantrel {

class CameraRecordGesture {
 public:
  static constexpr double kLockOffset = 72;                     // px to the right
  static constexpr double kIdleHintOpacity = 0.35;
  static constexpr std::chrono::milliseconds kMinKept{400};     // shorter recordings are discarded
  static constexpr std::chrono::seconds kRecordingCap{300};

  enum class TapAction { stopAndKeep, endHold, takePhoto };

  // What a tap on the shutter does now (a tap that ends a hold only ends it).
  TapAction tap();
  void holdStarted() { holdStarted_ = true; }
  void recordingStarted();
  void recordingStopped();
  // The hold moved by (dx, dy) from its origin; true when the screen must redraw (locked now, or
  // the lock hint changed by more than 0.08). Ignored unless recording and not locked.
  bool move(double dx);
  // The hold ended or was cancelled: true when the recording stops (held, not locked).
  bool holdEnded();

  bool recording() const { return recording_; }
  bool locked() const { return locked_; }
  bool holding() const { return holdStarted_; }
  double lockHintOpacity() const { return locked_ ? 1.0 : lockHintOpacity_; }

 private:
  bool recording_ = false;
  bool locked_ = false;
  bool holdStarted_ = false;
  double lockHintOpacity_ = kIdleHintOpacity;
};

// "mm:ss", both modulo 60 (the 300 s cap reads 05:00).
std::string formatCameraRecordDuration(std::chrono::milliseconds elapsed);

struct NormalizedPoint {
  double x = 0, y = 0;
  bool operator==(const NormalizedPoint&) const = default;
};

// Where a tap on the preview lands on the picture, as 0..1 coordinates, for a view of vw × vh
// over a picture shown upright ph wide and pw high, scaled to cover the view and centred; none
// outside the picture. `mirror` (a front camera) flips the horizontal coordinate.
std::optional<NormalizedPoint> previewTapToFocusPoint(double tapX, double tapY, double vw, double vh, double pw,
                                                      double ph, bool mirror);

}  // namespace vantrel
