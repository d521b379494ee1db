/*
 * Computes where dots and markers sit, in units of the code radius with the angle growing
 * anticlockwise from the right. The slot list is walked ring by ring outwards, and a slot's index
 * is its bit number, so adding or dropping one slot shifts every later bit.
 */
#include "packages/brennic_visual_code/visual_code_format.h"

#include <algorithm>
#include <cmath>

namespace brennic_visual_code {
namespace {

constexpr double kPi = 3.14159265358979323846;

double rad(double degrees) { return degrees * kPi / 180; }

long roundHalfAway(double x) { return std::lround(x); }

std::vector<VisualCodeSlot> makeSlots() {
  std::vector<VisualCodeSlot> slots;
  slots.reserve(VisualCodeFormat::kSlotCount);
  // Repeated addition on purpose: the radii carry the rounding of the sum, as the writer draws them.
  for (double r = 0.40; r <= 0.95 + 1e-9; r += 0.05) {
    // Spaces dots about 0.05 apart along the ring: at r = 0.40 the quotient is 50.27, so 50 dots.
    const long n = std::max<long>(8, roundHalfAway(r * 2 * kPi / 0.05));
    for (long i = 0; i < n; ++i) {
      const double a = static_cast<double>(i) * 2 * kPi / static_cast<double>(n);
      // The largest marker reaches inwards to about 0.84 - 0.096 = 0.744, so the 0.70 ring needs
      // no gaps and the 0.75 ring does.
      if (r >= 0.74 && VisualCodeFormat::nearMarker(a)) continue;
      slots.push_back({r, a});
    }
  }
  return slots;
}

}  // namespace

const std::vector<VisualCodeSlot>& VisualCodeFormat::buildSlots() {
  // Never destroyed: a raster or decode on a worker may still read it while the process exits.
  static const auto* slots = new std::vector<VisualCodeSlot>(makeSlots());
  return *slots;
}

std::array<double, 3> VisualCodeFormat::markerAnglesRad() { return {rad(90.0), rad(10.0), rad(254.0)}; }

double VisualCodeFormat::fourthMarkerAngleRad() { return rad(182.0); }

std::array<CodePoint, 3> VisualCodeFormat::codeMarkerPoints() {
  std::array<CodePoint, 3> out;
  const auto angles = markerAnglesRad();
  for (int i = 0; i < 3; ++i) out[i] = {kMarkerRadius * std::cos(angles[i]), kMarkerRadius * std::sin(angles[i])};
  return out;
}

CodePoint VisualCodeFormat::fourthMarkerPoint() {
  const double a = fourthMarkerAngleRad();
  return {kMarkerRadius * std::cos(a), kMarkerRadius * std::sin(a)};
}

// Same order as codeMarkerPoints, with the fourth marker last; the decoder pairs the two by index.
std::array<MarkerDrawSpec, 4> VisualCodeFormat::allMarkerDrawSpecs() {
  return {{{rad(90.0), kMarkerRadius, 1.34},
           {rad(10.0), kMarkerRadius, 1.0},
           {rad(254.0), kMarkerRadius, 1.0},
           {fourthMarkerAngleRad(), kMarkerRadius, 0.85}}};
}

bool VisualCodeFormat::nearMarker(double angle) {
  const auto angles = markerAnglesRad();
  const double all[4] = {angles[0], angles[1], angles[2], fourthMarkerAngleRad()};
  for (double m : all) {
    double d = std::fmod(std::fabs(angle - m), 2 * kPi);
    // Takes the shorter way round: 355 degrees against the marker at 10 differs by 345, which
    // becomes 15.
    if (d > kPi) d = 2 * kPi - d;
    // The limit is 10 degrees. Slots at angle 0 lie right on it for the marker at 10, so even a
    // tiny change here can alter the slot list.
    if (d < 0.17453292519943295) return true;
  }
  return false;
}


}  // namespace brennic_visual_code
