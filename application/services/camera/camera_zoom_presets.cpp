/*
 * Works out the camera's zoom chips and turns slide and pinch gestures into levels.
 * buildCameraZoomPresets collects candidate levels, sorts and thins them and labels the rest; the
 * other functions take levels and limits as arguments. Nothing here keeps state, so the caller
 * carries the current zoom from one gesture step to the next.
 */
#include "application/services/camera/camera_zoom_presets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vantrel {

namespace {

// Half away from zero, as the labels are read.
double roundToTenth(double v) { return std::round(v * 10.0) / 10.0; }

std::string trimTrailingZero(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) return text.substr(0, text.size() - 2);
  if (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

}  // namespace

std::string formatCameraZoomPresetLabel(double level) {
  // Levels just beside the main lens, such as 0.96 or 1.04, share its label.
  if (std::abs(level - 1.0) < 0.05) return "1x";
  const double r = roundToTenth(level);
  if (r >= 1.0 && std::abs(r - std::round(r)) < 0.05) return std::to_string(static_cast<long long>(std::round(r)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", r);
  const std::string text = trimTrailingZero(buf);
  // A level that rounds to nothing has no label.
  return text == "0" ? std::string() : text;
}

std::vector<CameraZoomPreset> buildCameraZoomPresets(bool ultraWideKnown, double maxLevel, double minLevel) {
  std::vector<double> levels;
  if (ultraWideKnown) levels.push_back(0.5);
  else if (minLevel < 0.95) levels.push_back(minLevel);
  levels.push_back(1.0);
  if (maxLevel >= 1.9) levels.push_back(2.0);
  if (maxLevel >= 2.9) levels.push_back(3.0);
  // Rounding can overshoot the lens: 3.46 becomes 3.5, and the clamp brings the level back to
  // 3.46, while its label still reads "3.5".
  if (maxLevel >= 3.4) levels.push_back(std::clamp(roundToTenth(maxLevel), 1.0, maxLevel));
  std::sort(levels.begin(), levels.end());
  std::vector<CameraZoomPreset> out;
  for (double l : levels) {
    // The gap is measured from the last level kept, so the list must be sorted by now.
    if (!out.empty() && l <= out.back().level + 0.15) continue;
    out.push_back({formatCameraZoomPresetLabel(l), l});
  }
  return out;
}

int closestCameraZoomPresetIndex(const std::vector<CameraZoomPreset>& presets, double level) {
  int best = -1;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
    const double d = std::abs(presets[i].level - level);
    if (d < bestDistance - 1e-9) {
      best = i;
      bestDistance = d;
    } else if (std::abs(d - bestDistance) <= 1e-9 && presets[i].level == 1.0) {
      best = i;
    }
  }
  // An empty list leaves the distance infinite and gives -1 as well.
  return bestDistance < 0.2 ? best : -1;
}

double cameraZoomFromSlideOffset(double up, double slideTravel, double startZoom, double minZoom, double maxZoom) {
  const double travel = std::clamp(slideTravel, 180.0, 700.0);
  const double deadZone = 0.16 * travel;
  const double base = std::clamp(startZoom, minZoom, std::max(minZoom, maxZoom));
  // With a travel of 500 the dead zone is 80. From zoom 1 to a maximum of 5, a slide of 290 gives
  // t = 210 / 420 = 0.5 and zoom 3.
  if (up >= deadZone) {
    const double t = std::clamp((up - deadZone) / (travel - deadZone), 0.0, 1.0);
    if (t > 0 && maxZoom > base) return base + t * (maxZoom - base);
  }
  return base;
}

double cameraPinchZoom(double pinchZoom, double ratio, double minZoom, double maxZoom) {
  // From zoom 2, a ratio of 1.5 gives 2 * 1.19 = 2.38. The inner max keeps the upper bound from
  // falling below the lower one, which std::clamp does not allow.
  return std::clamp(pinchZoom * (1 + 0.38 * (ratio - 1)), minZoom, std::max(minZoom, maxZoom));
}

}  // namespace vantrel
