#include "application/core/car_mode/car_altitude_bubble_rules.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

std::optional<long long> wholeKmh(const std::optional<double>& v) {
  if (!v) return std::nullopt;
  return std::llround(*v);
}

}  // namespace

double carSafeClamp(double value, double low, double high) {
  if (!std::isfinite(low)) return 0;
  if (!std::isfinite(high) || !std::isfinite(value)) return low;
  if (high < low) return low;
  return std::clamp(value, low, high);
}

double carAltitudeOvalHeight(bool speedRow) { return speedRow ? 86 : 64; }

namespace {

struct Travel {
  double x, y, boxHeight, restTop, minTop;
};

Travel travelOf(const CarBubbleArea& a) {
  const double box = carAltitudeOvalHeight(a.speedRow) + 8;
  const double rest = a.topInset + kCarChatHeaderHeight + 14;
  return {carSafeClamp(a.width - 172, 1, a.width), carSafeClamp(a.height - box - rest - 8, 1, a.height), box, rest,
          a.topInset + 4};
}

}  // namespace

std::optional<CarBubbleBox> carAltitudeBubbleBox(const CarBubbleArea& a, double fx, double fy) {
  const Travel t = travelOf(a);
  if (a.width - kCarAltitudeBoxWidth - 8 < 8 || a.height - t.boxHeight - 8 < 0) return std::nullopt;
  const double left = carSafeClamp(fx * t.x + 8, 8, a.width - 164);
  const double maxTop = a.height - t.boxHeight - 8;
  const double top = maxTop < t.minTop ? maxTop : carSafeClamp(t.restTop + fy * t.y, t.minTop, maxTop);
  return CarBubbleBox{left, top, kCarAltitudeBoxWidth, t.boxHeight};
}

CarBubbleFractions carAltitudeBubbleDrag(const CarBubbleArea& a, CarBubbleFractions at, double dx, double dy) {
  const Travel t = travelOf(a);
  return {carSafeClamp(at.fx + dx / t.x, 0, 1), carSafeClamp(at.fy + dy / t.y, -0.35, 1)};
}

CarReadingChange carApplyFix(CarShownReading& shown, double altitudeMeters, double speedMps) {
  const std::optional<double> altitude = std::isnan(altitudeMeters) ? std::nullopt : std::optional(altitudeMeters);
  const std::optional<double> speed =
      std::isfinite(speedMps) && speedMps >= 0 ? std::optional(speedMps * 3.6) : std::nullopt;
  CarReadingChange change;
  change.altitude = altitude != shown.altitude;
  change.speed = wholeKmh(speed) != wholeKmh(shown.speedKmh);
  if (change.altitude) shown.altitude = altitude;
  if (change.speed) shown.speedKmh = speed;
  return change;
}

std::optional<double> carLiveAltitude(std::optional<double> altitude, int offsetMeters) {
  if (!altitude) return std::nullopt;
  return *altitude + offsetMeters;
}

CarQuickReplyScales carQuickReplyScales(CarQuickReplySize size) {
  return size == CarQuickReplySize::large ? CarQuickReplyScales{1.7, 1.1} : CarQuickReplyScales{1.0, 1.0};
}

}  // namespace vantrel
