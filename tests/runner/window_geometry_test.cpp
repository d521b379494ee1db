/*
 * Pins down the rules for remembering a window's place: the text form of a Rect, the limits put on
 * a restored size, the monitor a window counts as being on, the first placement and when a
 * geometry is worth saving. The cases call the runner functions with plain rectangles, so no
 * window or display is needed. Sizes sit right at the limits, where an off-by-one would show.
 */
#include "runner/window_geometry.h"

#include <gtest/gtest.h>

namespace {

using runner::Rect;

TEST(WindowGeometry, FileRoundTripAndIncompleteFiles) {
  // The negative y stands for a window above the origin; the sign has to survive the round trip.
  Rect r{10, -20, 900, 700};
  std::string text = runner::geometryFileText(r);
  EXPECT_NE(text.find("[window]"), std::string::npos);
  EXPECT_LT(text.find("x="), text.find("y="));
  EXPECT_LT(text.find("y="), text.find("width="));
  EXPECT_LT(text.find("width="), text.find("height="));
  EXPECT_EQ(runner::parseGeometryFile(text), r);

  EXPECT_EQ(runner::parseGeometryFile("[window]\nx=1\ny=2\nwidth=500\n"), std::nullopt);
  EXPECT_EQ(runner::parseGeometryFile("[window]\nx=1\ny=2\nwidth=wide\nheight=700\n"), std::nullopt);
  EXPECT_EQ(runner::parseGeometryFile("[other]\nx=1\ny=2\nwidth=500\nheight=700\n"), std::nullopt);
  EXPECT_EQ(runner::parseGeometryFile("garbage ]["), std::nullopt);
  EXPECT_EQ(runner::parseGeometryFile(""), std::nullopt);
}

TEST(WindowGeometry, ClampAndVisibility) {
  // Width is held to 420..4096 and height to 640..4096, while x and y pass through unchanged.
  EXPECT_EQ(runner::clampRestored({5, 6, 300, 5000}), (Rect{5, 6, 420, 4096}));
  EXPECT_EQ(runner::clampRestored({5, 6, 9000, 100}), (Rect{5, 6, 4096, 640}));
  std::vector<Rect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  EXPECT_EQ(runner::monitorShowing(monitors, {100, 100, 800, 700}), 0u);
  // Only 1920 - 1900 = 20 px lie on the first monitor, so the second, with 780 px, is chosen.
  EXPECT_EQ(runner::monitorShowing(monitors, {1900, 100, 800, 700}), 1u);
  EXPECT_EQ(runner::monitorShowing(monitors, {1841, 100, 800, 700}), 1u);  // 79 px wide on the first
  EXPECT_EQ(runner::monitorShowing(monitors, {3130, 900, 800, 700}), std::nullopt);  // 70 px
  EXPECT_EQ(runner::monitorShowing({}, {0, 0, 800, 700}), std::nullopt);
}

// The expected place is the work area's origin plus (80, 60). The size is the work area less 160
// by 120, held to 420..1280 by 640..720: 1366x728 leaves 1206x608, and the height is raised to
// 640.
TEST(WindowGeometry, DefaultPlacement) {
  struct Case {
    Rect workArea, expected;
  } cases[] = {
      {{0, 32, 1920, 1040}, {80, 92, 1280, 720}},
      {{0, 0, 1366, 728}, {80, 60, 1206, 640}},
      {{10, 20, 800, 600}, {90, 80, 640, 640}},
      {{0, 0, 1441, 841}, {80, 60, 1280, 720}},
      {{0, 0, 1440, 840}, {80, 60, 1280, 720}},
      {{0, 0, 580, 760}, {80, 60, 420, 640}},
      {{0, 0, 581, 761}, {80, 60, 421, 641}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runner::defaultPlacement(c.workArea), c.expected)
        << c.workArea.width << "x" << c.workArea.height;
}

TEST(WindowGeometry, SaveRules) {
  std::vector<Rect> monitors{{0, 0, 1920, 1080}};
  // Exactly the smallest size is still saved; one pixel less in height is not.
  EXPECT_TRUE(runner::shouldSave({100, 100, 420, 640}, monitors));
  EXPECT_FALSE(runner::shouldSave({100, 100, 400, 700}, monitors));
  EXPECT_FALSE(runner::shouldSave({100, 100, 800, 639}, monitors));
  EXPECT_FALSE(runner::shouldSave({5000, 100, 800, 700}, monitors));
  EXPECT_FALSE(runner::shouldSave({100, 100, 800, 700}, {}));
}

}  // namespace
