// The report's chart pictures: which points get labels and dots in each marker mode, the x label
// and date steps, the value texts, the comparison's weight ticks, and the pictures themselves
// (PNG of the Part's size; none without enough data).
#include <gtest/gtest.h>

#include <cairo.h>

#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/widgets/pet_health/vetrane_report_charts.h"

namespace vantrel {
namespace {

// Checks the chart rules on plain numbers first, then renders whole charts and decodes the
// returned PNG in memory to measure them. The series built here rises by 0.1 from 3.0 without
// ties, so its smallest and largest values sit at the two ends and the expected marker sets show
// the stepping alone. Nothing is shared between the tests, and no display or file is needed.
std::vector<double> reportChartsRising(int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(3.0 + i * 0.1);
  return v;
}

struct ReportChartsPngSize {
  int w = 0, h = 0;
};

// Cairo pulls the bytes through the callback, which keeps its place in a local reader; that reader
// only has to live until the call returns. A picture that cannot be decoded gives 0 x 0.
ReportChartsPngSize reportChartsSizeOf(const std::string& png) {
  struct Reader {
    const std::string* s;
    std::size_t at = 0;
  } r{&png};
  cairo_surface_t* img = cairo_image_surface_create_from_png_stream(
      [](void* c, unsigned char* d, unsigned int n) {
        auto* rr = static_cast<Reader*>(c);
        // A read past the end is refused, so a truncated PNG ends as an error surface instead of
        // reading beyond the string.
        if (rr->at + n > rr->s->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(rr->s->data() + rr->at, n, d);
        rr->at += n;
        return CAIRO_STATUS_SUCCESS;
      },
      &r);
  ReportChartsPngSize out;
  if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS)
    out = {cairo_image_surface_get_width(img), cairo_image_surface_get_height(img)};
  // Cairo returns a surface object even on failure, so it is released on both paths.
  cairo_surface_destroy(img);
  return out;
}

TEST(VetraneReportCharts, MarkerLabelAndDateSteps) {
  EXPECT_TRUE(reportSparseMarkerIndices({}).empty());
  EXPECT_EQ(reportSparseMarkerIndices(reportChartsRising(8)), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Twelve points take every second index and twenty every third; the last index (11, 19) is added
  // although the step misses it.
  EXPECT_EQ(reportSparseMarkerIndices(reportChartsRising(12)), (std::set<int>{0, 2, 4, 6, 8, 10, 11}));
  EXPECT_EQ(reportSparseMarkerIndices(reportChartsRising(20)), (std::set<int>{0, 3, 6, 9, 12, 15, 18, 19}));
  auto dip = reportChartsRising(20);
  // Indices 7 and 13 are not multiples of 3, so they can only appear in the set as the extremes: 1
  // is below the series' start of 3.0 and 9 above its end of 4.9.
  dip[7] = 1;
  dip[13] = 9;
  EXPECT_EQ(reportSparseMarkerIndices(dip), (std::set<int>{0, 3, 6, 7, 9, 12, 13, 15, 18, 19}))
      << "the first smallest and the first largest join";
  EXPECT_EQ(reportAreaChartLabelIndices(7), (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(reportAreaChartLabelIndices(10), (std::vector<int>{0, 3, 6, 9}));
  EXPECT_EQ(reportComparisonLabelStep(150), 25);
  EXPECT_EQ(reportComparisonLabelStep(20), 5);
  EXPECT_EQ(reportComparisonLabelStep(12), 2);
  EXPECT_EQ(reportComparisonLabelStep(90), 14);
  // Decimals shrink as the magnitude grows: two for 4.256, one for 12.34, none from 100. The sign
  // does not count, so -150.4 is treated like 150.4.
  for (const auto& [v, text] : std::vector<std::pair<double, std::string>>{
           {4.256, "4.26"}, {12.34, "12.3"}, {-150.4, "-150"}, {100, "100"}, {0, "0.00"}})
    EXPECT_EQ(formatReportChartValue(v), text);
  EXPECT_EQ(formatReportDistanceKm(1.26), "1.3 km");
  EXPECT_EQ(formatReportDistanceKm(0.456), "0.46 km");
  EXPECT_EQ(shortReportComparisonDate(VetraneDate{std::chrono::year{2024}, std::chrono::month{5}, std::chrono::day{3}}), "5/3");
  // Weights of 3000 g and 3300 g: the scale runs from 2760 g to 3564 g.
  std::vector<std::string> ticks;
  // The range is 8% beyond the weights on each side: 3000 x 0.92 = 2760 and 3300 x 1.08 = 3564.
  // Four steps of 201 g give 2760, 2961, 3162, 3363 and 3564, rounded to one decimal of a
  // kilogram.
  for (int i = 0; i <= 4; ++i) ticks.push_back(formatVetraneAxisKgFromGrams(2760 + i * (3564.0 - 2760) / 4));
  EXPECT_EQ(ticks, (std::vector<std::string>{"2.8 kg", "3.0 kg", "3.2 kg", "3.4 kg", "3.6 kg"}));
}

TEST(VetraneReportCharts, PicturesOfThePartsSizeOrNone) {
  const std::vector<ReportChartPoint> one{{"5/3", 4.1}};
  EXPECT_FALSE(renderReportAreaChartPng(0xFF6FB1F0, ReportMarkerMode::all, one, true, "Weight trend (5 mo)", "kg", "kg"));
  // Two equal values have no spread between them, yet must still give a picture.
  const std::vector<ReportChartPoint> flat{{"5/3", 4.1}, {"5/10", 4.1}};
  const auto png = renderReportAreaChartPng(0xFF6FB1F0, ReportMarkerMode::sparse, flat, true, "Súly trend (5 hó)", "kg", "kg");
  ASSERT_TRUE(png);
  // A PNG starts with one non-text byte, so the letters begin at index 1.
  EXPECT_EQ(png->substr(1, 3), "PNG");
  const auto size = reportChartsSizeOf(*png);
  EXPECT_EQ(size.w, 720);
  EXPECT_EQ(size.h, 200);

  ReportWeightActivityComparison c;
  c.start = VetraneDate{std::chrono::year{2024}, std::chrono::month{1}, std::chrono::day{1}};
  c.end = VetraneDate{std::chrono::year{2024}, std::chrono::month{5}, std::chrono::day{30}};
  // The first number is a day offset from the start: 30 May 2024 is day 150 counted from 1
  // January, a leap year.
  c.weights = {{0, 3000, std::nullopt}, {150, 3300, std::nullopt}};
  EXPECT_FALSE(renderReportComparisonChartPng(0xFFA1CCF5, 162, c, "Weight vs activity (5 mo)")) << "no walks";
  c.activities = {{40, std::nullopt, 1.2}};
  const auto cmp = renderReportComparisonChartPng(0xFFA1CCF5, 162, c, "Weight vs activity (5 mo)");
  ASSERT_TRUE(cmp) << "one walk draws no line, the weights still do";
  EXPECT_EQ(reportChartsSizeOf(*cmp).w, 720);
  EXPECT_EQ(reportChartsSizeOf(*cmp).h, 162);
}

}  // namespace
}  // namespace vantrel
