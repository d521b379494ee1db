#pragma once

#include <array>
#include <vector>

namespace brennic_visual_code {

// One dot position in code coordinates: distance from the centre in code radii, angle in radians.
struct VisualCodeSlot {
  double radius = 0;
  double angle = 0;
};

struct MarkerDrawSpec {
  double angle = 0;
  double radius = 0;
  double scale = 0;
};

struct CodePoint {
  double u = 0;
  double v = 0;
};

// The geometry both the writer and the reader use. Every value is part of the on-screen format.
class VisualCodeFormat {
 public:
  static constexpr int kSlotCount = 899;
  static constexpr int kDataBits = 808;
  static constexpr double kMarkerRadius = 0.84;

  static const std::vector<VisualCodeSlot>& buildSlots();
  // Top, right and lower-left locating markers.
  static std::array<double, 3> markerAnglesRad();
  static double fourthMarkerAngleRad();
  static std::array<CodePoint, 3> codeMarkerPoints();
  static CodePoint fourthMarkerPoint();
  static std::array<MarkerDrawSpec, 4> allMarkerDrawSpecs();
  static bool nearMarker(double angle);
};

}  // namespace brennic_visual_code
