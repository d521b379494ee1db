// The cylinder chart's geometry: its height from the screen, the legend's rows, how the bands
// stack (first segment on top, filling the body exactly) and when the cylinder is drawn again.
#include <gtest/gtest.h>

#include "application/widgets/storage/storage_cylinder_chart.h"

using vantrel::StorageCylinderChart;
using vantrel::StorageCylinderSegment;

TEST(StorageCylinderChart, HeightAndLegendRows) {
  EXPECT_EQ(StorageCylinderChart::chartHeight(500, 1.0 / 3.0), 168);
  EXPECT_EQ(StorageCylinderChart::chartHeight(1000, 1.0 / 3.0), 260);
  EXPECT_EQ(StorageCylinderChart::chartHeight(600, 1.0 / 3.0), 200);
  EXPECT_DOUBLE_EQ(StorageCylinderChart::legendRowHeight(200, 12), 22);  // and it scrolls: 12 x 22 > 200
  EXPECT_DOUBLE_EQ(StorageCylinderChart::legendRowHeight(200, 4), 34);
  EXPECT_DOUBLE_EQ(StorageCylinderChart::legendRowHeight(200, 7), 200.0 / 7);
}

TEST(StorageCylinderChart, BandsStackFromTheBottomAndFillTheBody) {
  const double w = 80, h = 190;
  const double body = 0.82 * w, inset = 0.55 * 0.22 * body;
  const std::vector<StorageCylinderSegment> one = {{0xFFFFC107, 500, "Local database", "500 B"}};
  auto lines = StorageCylinderChart::bandLines(one, w, h);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].first, inset);
  EXPECT_DOUBLE_EQ(lines[0].second, h - inset);

  // A tiny share keeps its legend row; its band is under half a pixel and is not drawn.
  const std::vector<StorageCylinderSegment> three = {
      {0xFFFFC107, 3000, "a", ""}, {0xFFFF9800, 1, "b", ""}, {0xFF2196F3, 1000, "c", ""}};
  lines = StorageCylinderChart::bandLines(three, w, h);
  EXPECT_DOUBLE_EQ(lines[2].second, h - inset);             // the last segment at the bottom
  EXPECT_DOUBLE_EQ(lines[0].first, inset);                  // the first on top
  EXPECT_NEAR(lines[1].second - lines[1].first, (h - 2 * inset) / 4001, 1e-9);
  EXPECT_LT(lines[1].second - lines[1].first, 0.5);
  EXPECT_DOUBLE_EQ(lines[1].second, lines[2].first);
  EXPECT_DOUBLE_EQ(lines[0].second, lines[1].first);
}

TEST(StorageCylinderChart, OnlyBytesColourLabelOrCountRepaint) {
  const std::vector<StorageCylinderSegment> a = {{0xFFFFC107, 10, "x", "10 B"}, {0xFFFF9800, 5, "y", "5 B"}};
  struct Case {
    const char* what;
    std::vector<StorageCylinderSegment> next;
    bool repaint;
  };
  auto with = [&](auto change) {
    auto n = a;
    change(n);
    return n;
  };
  const Case cases[] = {
      {"same", a, false},
      {"size text only", with([](auto& n) { n[0].sizeLabel = "ten bytes"; }), false},
      {"bytes", with([](auto& n) { n[1].bytes = 6; }), true},
      {"bytes moved between bands, same total", with([](auto& n) { n[0].bytes = 9, n[1].bytes = 6; }), true},
      {"colour", with([](auto& n) { n[0].color = 0xFF000000; }), true},
      {"label", with([](auto& n) { n[1].label = "z"; }), true},
      {"count", with([](auto& n) { n.pop_back(); }), true},
  };
  for (const auto& c : cases) EXPECT_EQ(StorageCylinderChart::needsRepaint(a, c.next), c.repaint) << c.what;
}
