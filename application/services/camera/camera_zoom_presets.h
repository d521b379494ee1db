#pragma once
// The zoom chips of the in-app camera and the rules that turn gestures into zoom levels. Levels
// are logical: 1.0 is the main lens without zoom.
#include <string>
#include <vector>

namespace vantrel {

struct CameraZoomPreset {
  std::string label;
  double level = 1.0;
  bool operator==(const CameraZoomPreset&) const = default;
};

// In ascending order: 0.5 with an ultra-wide lens (else the minimum when below 0.95), 1x, 2 and 3
// when the maximum reaches them, the maximum itself from 3.4 on; levels within 0.15 of the one
// before are dropped.
std::vector<CameraZoomPreset> buildCameraZoomPresets(bool ultraWideKnown, double maxLevel, double minLevel);

// "1x" near 1.0, a whole number without a suffix ("2"), else one decimal ("0.6", "4.5").
std::string formatCameraZoomPresetLabel(double level);

// The preset nearest `level` (a tie goes to 1x), or -1 when none lies within 0.2.
int closestCameraZoomPresetIndex(const std::vector<CameraZoomPreset>& presets, double level);

// The zoom while a recording's hold slides up `up` px: nothing within the first 16 % of the
// travel, then linear up to the maximum at the full travel; sliding back returns to `startZoom`.
double cameraZoomFromSlideOffset(double up, double slideTravel, double startZoom, double minZoom, double maxZoom);

// The zoom after a pinch step whose scale changed by `ratio` since the last: damped to 38 % of
// the fingers' relative change, within the range.
double cameraPinchZoom(double pinchZoom, double ratio, double minZoom, double maxZoom);

}  // namespace vantrel
