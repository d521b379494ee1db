// The altitude bubble's place, its drag, which fixes count as news, and the chip scales.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "application/core/car_mode/car_altitude_bubble_rules.h"

namespace vantrel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CarAltitudeBubbleRules, SafeClampTakesTheLowEndForAnythingNotFinite) {
  struct Case {
    double v, lo, hi, want;
  };
  const Case cases[] = {
      {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, kNaN, 10, 0}, {5, kInf, 10, 0},
      {5, 1, kNaN, 1}, {kNaN, 1, 10, 1}, {kInf, 1, 10, 1}, {5, 10, 1, 10},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(carSafeClamp(c.v, c.lo, c.hi), c.want) << c.v << " in " << c.lo << ".." << c.hi;
}

TEST(CarAltitudeBubbleRules, TheBoxSitsByItsFractionsAndNeverLeavesTheBody) {
  const CarBubbleArea area{400, 800, 0, false};  // box 156 x 72
  struct Case {
    double fx, fy;
    CarBubbleBox want;
  };
  const Case cases[] = {
      {0, 0, {8, 70, 156, 72}},         // under the header, 8 from the left
      {1, 0, {236, 70, 156, 72}},       // 8 from the right
      {0.5, 1, {122, 720, 156, 72}},    // 8 above the bottom
      {0, -0.35, {8, 4, 156, 72}},      // up over the header, never above the inset plus 4
  };
  for (const auto& c : cases) EXPECT_EQ(*carAltitudeBubbleBox(area, c.fx, c.fy), c.want) << c.fx << ", " << c.fy;
  // The speed row makes the oval 86 high: the box is 94, and fy 1 still ends 8 above the bottom.
  const auto tall = carAltitudeBubbleBox({400, 800, 0, true}, 0, 1);
  EXPECT_EQ(tall->height, 94);
  EXPECT_EQ(tall->top, 800 - 94 - 8);
  // A top inset moves the resting place down with it.
  EXPECT_EQ(carAltitudeBubbleBox({400, 800, 24, false}, 0, 0)->top, 94);
  // Too narrow (below 172) or too low for the box: nothing.
  EXPECT_FALSE(carAltitudeBubbleBox({171, 800, 0, false}, 0, 0));
  EXPECT_TRUE(carAltitudeBubbleBox({172, 800, 0, false}, 0, 0));
  EXPECT_FALSE(carAltitudeBubbleBox({400, 79, 0, false}, 0, 0));
  // Lower than the resting place: the box keeps to the bottom edge.
  EXPECT_EQ(carAltitudeBubbleBox({400, 100, 0, false}, 0, 0)->top, 20);
}

TEST(CarAltitudeBubbleRules, ADragMovesByShareOfTheTravelAndClamps) {
  const CarBubbleArea area{400, 800, 0, false};  // travel 228 across, 650 down
  auto drag = [&](CarBubbleFractions at, double dx, double dy) { return carAltitudeBubbleDrag(area, at, dx, dy); };
  EXPECT_EQ(drag({0, 0}, 114, 325), (CarBubbleFractions{0.5, 0.5}));
  EXPECT_EQ(drag({0.9, 0.9}, 1000, 1000), (CarBubbleFractions{1, 1}));
  EXPECT_EQ(drag({0.1, 0}, -1000, -1000), (CarBubbleFractions{0, -0.35}));
  // A body with no free travel moves by the 1-pixel minimum, still clamped.
  EXPECT_EQ(carAltitudeBubbleDrag({172, 800, 0, false}, {0, 0}, 0.5, 0), (CarBubbleFractions{0.5, 0}));
}

TEST(CarAltitudeBubbleRules, OnlyANewAltitudeOrANewWholeKmhIsNews) {
  CarShownReading shown;
  auto first = carApplyFix(shown, 312, 5);  // 18 km/h
  EXPECT_TRUE(first.altitude && first.speed);
  EXPECT_DOUBLE_EQ(*shown.speedKmh, 18);
  // 18.1 km/h is still 18: no news, and the shown speed stays.
  auto same = carApplyFix(shown, 312, 18.1 / 3.6);
  EXPECT_FALSE(same.altitude || same.speed);
  EXPECT_DOUBLE_EQ(*shown.speedKmh, 18);
  // Any altitude change counts.
  EXPECT_TRUE(carApplyFix(shown, 312.4, 5).altitude);
  // Unknown altitude (NaN) and unknown speed (negative) read as none.
  auto unknown = carApplyFix(shown, kNaN, -1);
  EXPECT_TRUE(unknown.altitude && unknown.speed);
  EXPECT_FALSE(shown.altitude);
  EXPECT_FALSE(shown.speedKmh);
  EXPECT_FALSE(carApplyFix(shown, kNaN, -3).altitude);
  // The live altitude carries the calibration.
  EXPECT_EQ(carLiveAltitude(300.0, -12), 288.0);
  EXPECT_FALSE(carLiveAltitude(std::nullopt, 5));
}

TEST(CarAltitudeBubbleRules, LargeChipsScaleTextAndSpacing) {
  EXPECT_DOUBLE_EQ(carQuickReplyScales(CarQuickReplySize::compact).text, 1.0);
  EXPECT_DOUBLE_EQ(carQuickReplyScales(CarQuickReplySize::compact).spacing, 1.0);
  EXPECT_DOUBLE_EQ(carQuickReplyScales(CarQuickReplySize::large).text, 1.7);
  EXPECT_DOUBLE_EQ(carQuickReplyScales(CarQuickReplySize::large).spacing, 1.1);
}

}  // namespace
}  // namespace vantrel
