// The camera's zoom chips, their labels, the highlighted chip and the slide-up zoom of a recording.
#include "application/services/camera/camera_zoom_presets.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

std::vector<std::string> labels(const std::vector<CameraZoomPreset>& presets) {
  std::vector<std::string> out;
  for (const auto& p : presets) out.push_back(p.label);
  return out;
}

TEST(CameraZoomPresets, PresetsFollowTheZoomRange) {
  struct Case {
    bool ultraWide;
    double max, min;
    std::vector<std::string> expected;
  } cases[] = {
      {false, 1.0, 1.0, {"1x"}},
      {false, 1.9, 1.0, {"1x", "2"}},
      {false, 1.89, 1.0, {"1x"}},
      {false, 3.4, 1.0, {"1x", "2", "3", "3.4"}},
      {false, 3.35, 1.0, {"1x", "2", "3"}},
      {false, 4.0, 1.0, {"1x", "2", "3", "4"}},
      {false, 10.0, 0.6, {"0.6", "1x", "2", "3", "10"}},
      // 0.97 is not below 0.95; 0.9 is, and 1x then lies within 0.15 of it.
      {false, 4.0, 0.97, {"1x", "2", "3", "4"}},
      {false, 4.0, 0.9, {"0.9", "2", "3", "4"}},
      // The maximum rounds to one decimal and never exceeds itself.
      {false, 4.56, 1.0, {"1x", "2", "3", "4.6"}},
      {true, 2.0, 1.0, {"0.5", "1x", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "max " << c.max << " min " << c.min << (c.ultraWide ? " ultra-wide" : ""));
    EXPECT_EQ(labels(buildCameraZoomPresets(c.ultraWide, c.max, c.min)), c.expected);
  }
  const auto tele = buildCameraZoomPresets(false, 4.56, 1.0);
  EXPECT_DOUBLE_EQ(tele.back().level, 4.56);
}

TEST(CameraZoomPresets, Labels) {
  struct Case {
    double level;
    const char* label;
  } cases[] = {{1.0, "1x"}, {1.04, "1x"}, {0.96, "1x"}, {1.05, "1.1"}, {2.0, "2"}, {2.04, "2"}, {0.5, "0.5"},
               {4.5, "4.5"}, {0.6, "0.6"}, {10.0, "10"}, {0.02, ""},
               // rounding half away from zero, then the whole-number rule
               {2.96, "3"}, {2.94, "2.9"}, {3.45, "3.5"}, {3.449, "3.4"}, {1.949, "1.9"}, {1.95, "2"}};
  for (const auto& c : cases) EXPECT_EQ(formatCameraZoomPresetLabel(c.level), c.label) << c.level;
}

TEST(CameraZoomPresets, TheHighlightedChipIsTheNearestWithin0_2) {
  const auto three = buildCameraZoomPresets(false, 3.0, 1.0);  // 1x, 2, 3
  const auto wide = buildCameraZoomPresets(false, 3.0, 0.8);   // 0.8, 1x, 2, 3
  struct Case {
    const std::vector<CameraZoomPreset>& presets;
    double level;
    int expected;
  } cases[] = {
      {three, 1.1, 0}, {three, 1.0, 0}, {three, 2.15, 1}, {three, 1.5, -1}, {three, 2.5, -1}, {three, 3.19, 2},
      // Equally far from 0.8 and 1x: the tie goes to 1x.
      {wide, 0.9, 1}, {wide, 0.85, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(closestCameraZoomPresetIndex(c.presets, c.level), c.expected) << c.level;
  EXPECT_EQ(closestCameraZoomPresetIndex({}, 1.0), -1);
}

TEST(CameraZoomPresets, SlideUpZoomHasADeadZoneAndReachesTheMaximumAtFullTravel) {
  struct Case {
    double up, travel, start;
    double expected;
  } cases[] = {
      {0, 400, 1.0, 1.0},
      {63.9, 400, 1.0, 1.0},                        // within the first 16 % of 400
      {64, 400, 1.0, 1.0},                          // the edge of the dead zone: t = 0
      {400, 400, 1.0, 4.0},                         // the full travel reaches the maximum
      {232, 400, 1.0, 1.0 + 0.5 * 3.0},             // half way past the dead zone
      {900, 400, 1.0, 4.0},                         // beyond the travel stays at the maximum
      {-50, 400, 2.0, 2.0},                         // sliding down returns to the start zoom
      {100, 100, 1.0, 1.0 + (100 - 28.8) / (180 - 28.8) * 3.0},  // the travel is at least 180
      {700, 2000, 1.0, 4.0},                        // and at most 700
      {400, 400, 5.0, 4.0},                         // a start above the range is clamped
  };
  for (const auto& c : cases)
    EXPECT_NEAR(cameraZoomFromSlideOffset(c.up, c.travel, c.start, 1.0, 4.0), c.expected, 1e-9) << c.up << " of " << c.travel;
}

TEST(CameraZoomPresets, PinchZoomIsDampedAndClamped) {
  struct Case {
    double zoom, ratio, expected;
  } cases[] = {
      {1.0, 1.0, 1.0},  {1.0, 2.0, 1.38}, {2.0, 1.5, 2.38}, {2.0, 0.5, 1.62},
      {3.9, 2.0, 4.0},  {1.2, 0.2, 1.0},  {1.0, 1.1, 1.038},
  };
  for (const auto& c : cases) EXPECT_NEAR(cameraPinchZoom(c.zoom, c.ratio, 1.0, 4.0), c.expected, 1e-9) << c.zoom << " × " << c.ratio;
}

}  // namespace
}  // namespace vantrel

#include "application/services/camera/camera_devices.h"

namespace vantrel {
namespace {

// A driver's camera orientation (front 0, back 1, external 2) is the lens the camera screen picks
// and flips between; a driver that reports none, or a value it does not know, counts as external.
TEST(CameraDevices, TheDriversMountingIsTheLensDirection) {
  const std::pair<std::optional<long>, CameraLensDirection> cases[] = {
      {0L, CameraLensDirection::front},       {1L, CameraLensDirection::back},
      {2L, CameraLensDirection::external},    {std::nullopt, CameraLensDirection::external},
      {7L, CameraLensDirection::external},    {-1L, CameraLensDirection::external},
  };
  for (const auto& [orientation, lens] : cases)
    EXPECT_EQ(lensDirectionOfV4l2Orientation(orientation), lens) << orientation.value_or(-99);
}

}  // namespace
}  // namespace vantrel
