// The drawing rules: where a touch lands in the image (left and top edges in, right and bottom
// out), which touches make a stroke, the brush kept as a fraction of the image width, and the
// stroke list's round trip through a page argument.
#include <gtest/gtest.h>

#include "application/widgets/capture_editors/drawing_overlay.h"
#include "application/widgets/capture_editors/talvo_media_editor_widgets.h"
#include "support/widget_snapshot.h"

using namespace vantrel;

TEST(MediaImageLayout, FitsWholeAndMapsTouchesToFractions) {
  const auto wide = MediaImageLayout::fit(400, 200, 1, 1);
  EXPECT_DOUBLE_EQ(wide.imageRect.width, 1);
  EXPECT_DOUBLE_EQ(wide.imageRect.height, 0.5);
  EXPECT_DOUBLE_EQ(wide.imageRect.top, 0.25) << "centred vertically";
  const auto l = MediaImageLayout::fit(200, 100, 300, 300);  // rect (0, 75, 300, 150)
  struct Case {
    MediaPoint at;
    std::optional<MediaPoint> want;
  };
  const Case cases[] = {
      {{0, 75}, MediaPoint{0, 0}},          // the left and top edges are inside
      {{150, 150}, MediaPoint{0.5, 0.5}},
      {{300, 100}, std::nullopt},           // the right edge is outside
      {{100, 225}, std::nullopt},           // and so is the bottom one
      {{100, 74.9}, std::nullopt},
      {{-1, 100}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    EXPECT_EQ(l.normalizeTouch(c.at), c.want);
  }
  EXPECT_FALSE(MediaImageLayout::fit(0, 10, 300, 300).normalizeTouch({150, 150})) << "no image, no touch";
}

TEST(DrawingStrokes, OnlyADragThatStartsInsideTheImageDraws) {
  const std::optional<MediaPoint> outside;
  StrokeInProgress s;
  // A tap: one point, no stroke.
  s.start(MediaPoint{0.5, 0.5});
  EXPECT_FALSE(s.end(0xFFE53935u, 0.02));
  EXPECT_TRUE(s.points.empty());
  // Started outside: entering the image later draws nothing.
  s.start(outside);
  s.extend(MediaPoint{0.2, 0.2});
  s.extend(MediaPoint{0.3, 0.3});
  EXPECT_FALSE(s.end(0xFFE53935u, 0.02));
  // Leaving and coming back: one stroke, the outside points skipped.
  s.start(MediaPoint{0.1, 0.1});
  s.extend(MediaPoint{0.4, 0.1});
  s.extend(outside);
  s.extend(MediaPoint{0.9, 0.9});
  const auto stroke = s.end(0xFF4CAF50u, 0.02);
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->points, (std::vector<MediaPoint>{{0.1, 0.1}, {0.4, 0.1}, {0.9, 0.9}}));
  EXPECT_EQ(stroke->colour, 0xFF4CAF50u);
  EXPECT_TRUE(s.points.empty());
  // A new start drops unfinished points.
  s.start(MediaPoint{0.1, 0.1});
  s.extend(MediaPoint{0.2, 0.2});
  s.start(MediaPoint{0.7, 0.7});
  EXPECT_EQ(s.points, (std::vector<MediaPoint>{{0.7, 0.7}}));
}

TEST(DrawingStrokes, TheBrushIsAFractionOfTheShownWidth) {
  EXPECT_DOUBLE_EQ(normalizedBrushWidth(7, 350), 0.02);
  EXPECT_DOUBLE_EQ(normalizedBrushWidth(7, 0), 0);
  // Drawn over the same image shown 1000 px wide: 20 px.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1000, 100);
  auto cr = Cairo::Context::create(surface);
  paintStrokes(cr, {DrawingStroke{{{0.1, 0.5}, {0.9, 0.5}}, 0xFF000000u, 0.02}}, {}, 0, 0, MediaRect{0, 0, 1000, 100});
  surface->flush();
  auto alphaAt = [&](int x, int y) { return surface->get_data()[y * surface->get_stride() + x * 4 + 3]; };
  EXPECT_EQ(alphaAt(500, 50), 255);
  EXPECT_EQ(alphaAt(500, 41), 255);
  EXPECT_EQ(alphaAt(500, 58), 255);
  EXPECT_EQ(alphaAt(500, 38), 0) << "10 px either side";
  EXPECT_EQ(alphaAt(500, 62), 0);
}

TEST(DrawingStrokes, RoundTripThroughJson) {
  const std::vector<DrawingStroke> strokes = {{{{0.1, 0.2}, {0.3, 0.4}}, 0xFFFFEB3Bu, 0.02},
                                              {{{0.5, 0.5}, {0.6, 0.6}, {0.7, 0.5}}, 0xFF000000u, 0.04}};
  EXPECT_EQ(strokesFromJson(strokesToJson(strokes)), strokes);
  EXPECT_TRUE(strokesFromJson(nlohmann::json::parse(R"([{"points":[[0.1,0.1]]}, 7, "x", {"points": 3}])")).empty())
      << "a stroke of one point and entries that are no strokes are dropped";
}

// The save icon's one white stroke: the open tray, the shaft and the head, and nothing between
// the head and the tray's floor.
TEST(TalvoSaveIcon, TheTrayAndItsDownwardArrowInOneWhiteStroke) {
  constexpr int side = 88;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, side, side);
  auto cr = Cairo::Context::create(surface);
  cr->set_source_rgb(0x2F / 255.0, 0x6F / 255.0, 0xED / 255.0);
  cr->paint();
  paintTalvoSaveIcon(cr, side, side);
  surface->flush();
  auto white = [&](double fx, double fy) {
    const unsigned char* p = surface->get_data() + int(fy * side) * surface->get_stride() + int(fx * side) * 4;
    return p[0] > 230 && p[1] > 230 && p[2] > 230;
  };
  struct Case {
    const char* what;
    double fx, fy;
    bool on;
  };
  const Case cases[] = {
      {"the tray's floor", 0.5, 0.8, true},         {"the tray's left side", 0.2, 0.7, true},
      {"the tray's right side", 0.8, 0.7, true},    {"the tray is open above its sides", 0.2, 0.5, false},
      {"the shaft's top", 0.5, 0.18, true},         {"the head's tip", 0.5, 0.58, true},
      {"the head's left arm", 0.5 - 0.12, 0.45, true}, {"between the head and the floor", 0.5, 0.7, false},
      {"outside the tray", 0.08, 0.9, false},
  };
  for (const auto& c : cases) EXPECT_EQ(white(c.fx, c.fy), c.on) << c.what;
  EXPECT_TRUE(testsupport::matchesReference(surface->cobj(),
                                            testsupport::sourceDir() / "tests/application/widgets/capture_editors/reference/save_icon.png",
                                            testsupport::outDir().parent_path() / "test-artifacts" / "capture_editors",
                                            "save_icon"));
}
