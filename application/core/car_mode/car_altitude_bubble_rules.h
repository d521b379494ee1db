#pragma once
// The car altitude bubble's rules: where its box goes for a drag position, how a drag moves that
// position, which GPS readings count as news, and the quick-reply chips' scales.
#include <optional>

#include "application/core/car_mode/car_reading_prefs.h"

namespace vantrel {

// low when it is not a number or infinite gives 0; high or value not finite gives low; an empty
// range gives low; else value limited to low..high.
double carSafeClamp(double value, double low, double high);

inline constexpr double kCarAltitudeOvalWidth = 148;
inline constexpr double kCarAltitudeBoxWidth = 156;
inline constexpr double kCarChatHeaderHeight = 56;
// 64 high, 86 with the speed row; the box is 8 more.
double carAltitudeOvalHeight(bool speedRow);

struct CarBubbleArea {
  double width = 0, height = 0;  // the chat body, header included
  double topInset = 0;           // the system's top inset
  bool speedRow = false;
};
struct CarBubbleBox {
  double left = 0, top = 0, width = 0, height = 0;
  bool operator==(const CarBubbleBox&) const = default;
};
// The box for the fractions (fx across 0..1, fy down -0.35..1); none when the body is too small
// (narrower than 172 or lower than the box plus 8).
std::optional<CarBubbleBox> carAltitudeBubbleBox(const CarBubbleArea& area, double fx, double fy);

struct CarBubbleFractions {
  double fx = 0.5, fy = 0;
  bool operator==(const CarBubbleFractions&) const = default;
};
// One drag step of (dx, dy) pixels, as a share of the free travel, clamped.
CarBubbleFractions carAltitudeBubbleDrag(const CarBubbleArea& area, CarBubbleFractions at, double dx, double dy);

// What the bubble shows: metres without the calibration, km/h unrounded.
struct CarShownReading {
  std::optional<double> altitude, speedKmh;
};
struct CarReadingChange {
  bool altitude = false, speed = false;
};
// Takes a fix (altitude NaN when unknown, speed in m/s, negative when unknown): the altitude is
// news when it differs at all, the speed when it differs in whole km/h. Only news is stored.
CarReadingChange carApplyFix(CarShownReading& shown, double altitudeMeters, double speedMps);
// The live altitude others read: the shown one plus the calibration.
std::optional<double> carLiveAltitude(std::optional<double> altitude, int offsetMeters);

struct CarQuickReplyScales {
  double text = 1, spacing = 1;
};
CarQuickReplyScales carQuickReplyScales(CarQuickReplySize size);

}  // namespace vantrel
