// The activity series and the weight-versus-activity window: chart points, today's walk merged in,
// the day, weather, table and age texts, month subtraction, the two- and five-month windows, the
// table rows and the chart's scales, in a zone with daylight-saving time (windows count calendar
// days, so the change of clocks moves no boundary).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "application/core/pet_health/vetrane_activity_rules.h"
#include "application/core/pet_health/vetrane_comparison_rules.h"

namespace vantrel {
namespace {

using namespace std::chrono;

// Pins the process-wide time zone to Budapest for each test and puts the earlier one back
// afterwards. Local midnights, "today" and day differences all depend on TZ, so without this the
// expected values would change with the machine, and without the restore later tests in the same
// process would run in Budapest time.
class ActivityRulesInBudapest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied into a string before setenv, because the pointer from getenv may no longer be valid
    // once the environment changes. An empty optional records that TZ was not set at all, which is
    // not the same as set to "".
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Budapest", 1);
    // The C library keeps its own zone data, and tzset makes it read the new TZ.
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    // Needed after the restore as well, or local-time conversions could go on using Budapest.
    tzset();
  }
  // The parse result is dereferenced unchecked, so pass only well-formed ISO dates; the tests hand
  // bad dates to the rules through walk() and weigh() instead.
  static VetraneDate day(const char* text) { return *vetraneParseIsoDate(text); }
  // Adds twelve elapsed hours to local midnight. On 2025-03-30, which has only 23 hours, that is
  // 13:00 on the clock, still well inside the same calendar day.
  static system_clock::time_point noonOf(const char* text) { return vetraneLocalMidnight(day(text)) + hours{12}; }
  // Takes the date as raw text, so a test can pass an unreadable one, and leaves temperatures,
  // wind, gust and rain empty. An empty distance means a recorded day without a measured walk.
  static VetraneDailyActivity walk(const char* date, std::optional<double> meters) {
    return {std::string("a-") + date, date, meters, {}, {}, {}, {}, {}};
  }
  // The id is made from the date, so two weigh-ins on one day share an id and differ only in
  // grams.
  static VetraneWeightRecord weigh(const char* date, int grams) { return {std::string("w-") + date, date, grams}; }
  std::optional<std::string> saved_;
};

TEST_F(ActivityRulesInBudapest, ChartPointsFiltersAndTodaysWalk) {
  const auto now = noonOf("2025-03-30") + hours{3};  // the day the clocks go forward
  // An undated day is left out of the periods but placed at now in a direct series; a day without
  // a distance counts 0 km.
  const std::vector<VetraneDailyActivity> days{walk("2025-03-29", 1234), walk("not a date", 500), walk("2025-03-30", {}),
                                               walk("2024-03-30", 900)};
  // March 2025 keeps the 29th and the 30th, the latter even though it has no distance. The undated
  // day and the one from 2024 drop out.
  EXPECT_EQ(filterActivities(days, 2025, 3u).size(), 2u);
  EXPECT_EQ(filterActivities(days, 2025).size(), 2u);
  EXPECT_EQ(filterActivities(days, 2024).size(), 1u);
  // The direct series filters nothing, so all four days become points, the undated one included.
  const auto points = buildActivityChartPoints(days, false, now);
  ASSERT_EQ(points.size(), 4u);
  // By date text: 2024-…, 2025-03-29, 2025-03-30, then "not a date".
  EXPECT_EQ(points[1].valueLabel, "1.23 km");
  EXPECT_EQ(points[1].caption, "Yesterday");
  EXPECT_EQ(points[2].valueLabel, "0.00 km");
  EXPECT_EQ(points[2].caption, "Today");
  // Letters sort after digits, so "not a date" comes last by date text and takes now as its time.
  EXPECT_EQ(points[3].date, now);
  EXPECT_EQ(points[0].caption, "Mar 30, 2024");

  // One row per merge case. todayValues lists what today's points should hold afterwards, and
  // count is one higher than its length because the 28 March point always stays.
  struct Case {
    const char* what;
    std::vector<double> todayServer;  // server points on today
    std::optional<double> walkKm;
    std::vector<double> todayValues;
    std::size_t count;
  } cases[] = {
      {"a longer live walk wins", {0.8}, 1.2, {1.2}, 2},
      {"a longer stored walk stays", {1.5}, 1.2, {1.5}, 2},
      {"no walk: unchanged", {0.8}, std::nullopt, {0.8}, 2},
      {"a zero walk: unchanged", {0.8}, 0.0, {0.8}, 2},
      {"two points today: both replaced", {0.3, 0.4}, 1.0, {1.0, 1.0}, 3},
      {"none today: one added", {}, 0.7, {0.7}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier day's point that the merge must leave alone.
    std::vector<VetraneChartPoint> in{{noonOf("2025-03-28"), 2.0, "2.00 km", "Mar 28, 2025", std::nullopt}};
    for (double v : c.todayServer) in.push_back({noonOf("2025-03-30"), v, formatVetraneKm(v), "Today · 48–63°F", "48–63°F"});
    const auto out = mergeTodayWalkIntoPoints(in, false, c.walkKm, now);
    ASSERT_EQ(out.size(), c.count);
    std::vector<double> today;
    for (const auto& p : out)
      if (vetraneLocalDate(p.date) == day("2025-03-30")) {
        today.push_back(p.value);
        // A positive walk reduces today's caption to the bare day even when the stored value wins:
        // with 1.5 stored against 1.2 live the value stays 1.5, but "Today · 48–63°F" becomes
        // "Today".
        if (c.walkKm && *c.walkKm > 0) {
          EXPECT_EQ(p.caption, "Today");
        }
      }
    EXPECT_EQ(today, c.todayValues);
    EXPECT_EQ(todayKmFromPoints(out, now), c.todayValues.back());
    // Matters most for the added point, which has to land in date order after the 28 March one.
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.date < b.date; }));
  }
  // The weather stays only in the detail of a replaced point.
  const auto kept = mergeTodayWalkIntoPoints({{noonOf("2025-03-30"), 1.5, "", "Today · 48–63°F", "48–63°F"}}, true, 1.2, now);
  EXPECT_EQ(kept[0].caption, "Ma");
  EXPECT_EQ(kept[0].detail, "48–63°F");
  // With no point on today the result is empty rather than 0 km, so callers can tell "nothing
  // recorded" from "no distance".
  EXPECT_EQ(todayKmFromPoints({{noonOf("2025-03-29"), 1.0, "", "", std::nullopt}}, now), std::nullopt);
}

TEST_F(ActivityRulesInBudapest, DayWeatherTableAndAgeTexts) {
  const auto today = day("2025-03-31");
  EXPECT_EQ(formatVetraneDayLabel(today, true, today), "Ma");
  EXPECT_EQ(formatVetraneDayLabel(day("2025-03-30"), false, today), "Yesterday");
  EXPECT_EQ(formatVetraneDayLabel(day("2025-03-05"), true, today), "Mar 5, 2025") << "US English in both languages";
  // Unlike the label above, the comparison label drops the year and follows the language.
  EXPECT_EQ(formatVetraneComparisonDayLabel(day("2025-03-05"), false, today), "Mar 5");
  EXPECT_EQ(formatVetraneComparisonDayLabel(day("2025-03-05"), true, today), "márc. 5.");
  // The whole list decides whether a month needs its year. March occurs in both 2024 and 2025, so
  // it reads "March 2025"; January occurs once and stays bare.
  const std::vector<VetraneDate> all{day("2025-03-05"), day("2024-03-10"), day("2025-01-02")};
  EXPECT_EQ(formatVetraneComparisonMonthGroup(day("2025-03-05"), false, all), "March 2025");
  EXPECT_EQ(formatVetraneComparisonMonthGroup(day("2025-01-02"), false, all), "January");
  EXPECT_EQ(formatVetraneComparisonMonthGroup(day("2025-01-02"), true, all), "január");

  // The high comes before the low in the record, while the text puts the low first. Temperatures,
  // wind and gust round to whole numbers (47.6 to 48, 14.4 to 14), and this small rain amount
  // keeps one decimal (2.44 to 2.4).
  VetraneDailyActivity a{"a", "2025-03-05", 900.0, 63.4, 47.6, 8.0, 14.4, 2.44};
  EXPECT_EQ(formatVetraneActivityWeather(a), "48–63°F · wind 8 mph · gust 14 mph · 2.4 mm rain");
  // A larger amount is shown in whole millimetres, with the half rounded up: 12.5 gives 13, where
  // printf's usual half-to-even rounding would give 12.
  a.rainMm = 12.5;
  EXPECT_EQ(formatVetraneActivityWeather(a), "48–63°F · wind 8 mph · gust 14 mph · 13 mm rain");
  VetraneDailyActivity onlyHigh{"b", "2025-03-05", {}, 70.0, {}, {}, {}, 0.0};
  EXPECT_EQ(formatVetraneActivityWeather(onlyHigh), std::nullopt) << "a lone high and no rain make no part";

  // Missing, zero and negative distances share the dash. The unit is chosen before rounding, so
  // 999.6 is still below a kilometre and reads "1000 m", while 1000.0 reads "1.0 km".
  for (const auto& [m, text] : std::vector<std::pair<std::optional<double>, std::string>>{
           {std::nullopt, "—"}, {0.0, "—"}, {-3.0, "—"}, {640.0, "640 m"}, {999.6, "1000 m"}, {1000.0, "1.0 km"},
           {1234.0, "1.2 km"}, {15600.0, "15.6 km"}})
    EXPECT_EQ(formatVetraneTableDistance(m), text);

  // Born on the 31st, so a month counts as complete only once the day of the month reaches 31. 28
  // February is still under one month, 30 March is one and 31 March is two. By 30 April 2027 there
  // are 27 calendar months less the unfinished one, 26, or 2y 2m.
  const auto birth = day("2025-01-31");
  EXPECT_EQ(formatKittenAgeAxisAtDate(birth, day("2025-02-28")), "<1m");
  EXPECT_EQ(formatKittenAgeAxisAtDate(birth, day("2025-03-30")), "1m");
  EXPECT_EQ(formatKittenAgeAxisAtDate(birth, day("2025-03-31")), "2m");
  EXPECT_EQ(formatKittenAgeAxisAtDate(birth, day("2027-04-30")), "2y 2m");
  // A date before birth gives an empty text, not a negative age.
  EXPECT_EQ(formatKittenAgeAxisAtDate(birth, day("2025-01-30")), "");
  // Hue and saturation kept, lightness 0.32: the blue accent deepens.
  EXPECT_EQ(vetraneDataStatValueColor(0xFF6FB1F0), 0xFF0F5394u);
}

TEST_F(ActivityRulesInBudapest, MonthSubtraction) {
  // February has no 31st, so the day is cut to the month's last one: the 28th in 2025 and the 29th
  // in leap year 2024.
  EXPECT_EQ(vetraneSubtractMonths(day("2025-07-31"), 5), day("2025-02-28"));
  EXPECT_EQ(vetraneSubtractMonths(day("2024-07-31"), 5), day("2024-02-29"));
  EXPECT_EQ(vetraneSubtractMonths(day("2025-03-15"), 2), day("2025-01-15"));
  // Going back past January also lowers the year.
  EXPECT_EQ(vetraneSubtractMonths(day("2025-01-10"), 2), day("2024-11-10"));
  EXPECT_EQ(vetraneSubtractMonths(day("2025-03-31"), 2), day("2025-01-31"));
}

TEST_F(ActivityRulesInBudapest, TheComparisonWindowSeriesAndRows) {
  // Now falls on the day of the newest weigh-in, which decides below whether a live walk may
  // appear.
  const auto now = noonOf("2025-04-20");
  // Weigh-ins from 20 days after the two-month calendar start (2025-02-20) to the newest on
  // 2025-04-20, across the change of clocks on 2025-03-30.
  const std::vector<VetraneWeightRecord> weights{weigh("2025-01-05", 3900), weigh("2025-03-12", 4000),
                                                 weigh("2025-04-20", 4100), weigh("2025-03-31", 4050),
                                                 weigh("2025-03-31", 4060)};
  // One walk before the first weigh-in in the two-month window, two inside it, one a day after the
  // newest weigh-in, and one undated.
  const std::vector<VetraneDailyActivity> days{walk("2025-02-25", 800), walk("2025-03-20", 1500), walk("2025-03-30", 2000),
                                               walk("2025-04-21", 3000), walk("bad", 100)};
  auto two = buildWeightActivityComparisonSeries(days, false, 2, std::nullopt, weights, now);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->start, day("2025-03-12")) << "two months begin at the first weigh-in inside";
  EXPECT_EQ(two->end, day("2025-04-20"));
  // The two weigh-ins of 31 March remain separate points here, whereas the table rows further down
  // merge them. Only the one from January falls out.
  EXPECT_EQ(two->weightPoints.size(), 4u);
  ASSERT_EQ(two->activityPoints.size(), 2u) << "the walk before the first weigh-in and after the newest are out";
  auto five = buildWeightActivityComparisonSeries(days, false, 5, std::nullopt, weights, now);
  ASSERT_TRUE(five);
  // Five months back from 2025-04-20, and this start is not moved up to the first weigh-in
  // (2025-01-05) as it is for two months.
  EXPECT_EQ(five->start, day("2024-11-20"));
  EXPECT_EQ(five->weightPoints.size(), 5u);
  // The longer window gains the 25 February walk; the one after the newest weigh-in and the
  // undated one remain out.
  EXPECT_EQ(five->activityPoints.size(), 3u);
  // Whole calendar days across the change of clocks.
  const auto scale = vetraneComparisonScale(*two);
  // 12 March to 20 April is 19 + 20 = 39 days. Elapsed time between the two midnights is an hour
  // short of that, so dividing hours by 24 and truncating would give 38.
  EXPECT_EQ(scale.maxX, 39);
  EXPECT_EQ(scale.xOf(two->activityPoints[1], two->start), 18);
  // The weight axis leaves 8% beyond the lightest and heaviest weigh-in: 3680 to 4428 g.
  EXPECT_DOUBLE_EQ(scale.weightMinY, 4000 * 0.92);
  EXPECT_DOUBLE_EQ(scale.weightMaxY, 4100 * 1.08);
  // The distance axis has room only at the top: 1.5 km up to 2.0 × 1.12 = 2.24 km.
  EXPECT_DOUBLE_EQ(scale.activityMinKm, 1.5);
  EXPECT_DOUBLE_EQ(scale.activityMaxKm, 2.0 * 1.12);
  EXPECT_DOUBLE_EQ(scale.activityToChartY(1.5), scale.weightMinY) << "the shortest walk on the bottom edge";
  EXPECT_DOUBLE_EQ(scale.activityToChartY(1500), scale.weightMinY) << "above 100 is metres";
  // The inverse mapping has to agree with the forward one, so the top edge, 4428 on the weight
  // axis, reads back as 2.24 km.
  EXPECT_DOUBLE_EQ(scale.chartYToActivityKm(scale.weightMaxY), scale.activityMaxKm);
  // Today's live walk shows only when the newest weigh-in is today.
  EXPECT_EQ(buildWeightActivityComparisonSeries(days, false, 2, 4.0, weights, now)->activityPoints.back().value, 4.0);
  // Two days later the window still ends at the 20 April weigh-in, so a walk on the 22nd lies
  // outside and only the two stored walks remain.
  EXPECT_EQ(buildWeightActivityComparisonSeries(days, false, 2, 4.0, weights, noonOf("2025-04-22"))->activityPoints.size(), 2u);

  // Rows are the union of weigh-in days and walk days inside the window, newest first: three
  // distinct weigh-in days plus two walk days make five.
  const auto rows = buildWeightActivityDataRows(days, 2, weights);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].date, day("2025-04-20"));
  EXPECT_EQ(rows[1].date, day("2025-03-31"));
  EXPECT_EQ(rows[1].weightGrams, 4060) << "the later weigh-in of a day by date text order";
  EXPECT_EQ(rows[2].date, day("2025-03-30"));
  // A day with only a walk still gets a row, with its weight left empty.
  EXPECT_EQ(rows[2].weightGrams, std::nullopt);
  EXPECT_EQ(rows[2].distanceMeters, 2000);
  EXPECT_EQ(rows[3].date, day("2025-03-20"));
  EXPECT_EQ(rows[4].date, day("2025-03-12"));

  // No series: no weigh-ins, no walks, an unreadable newest date, walks only after the newest.
  EXPECT_FALSE(buildWeightActivityComparisonSeries({}, false, 5, std::nullopt, weights, now));
  EXPECT_FALSE(buildWeightActivityComparisonSeries(days, false, 5, std::nullopt, {}, now));
  EXPECT_TRUE(buildWeightActivityDataRows(days, 5, {}).empty());
  auto unreadable = weights;
  // As text "2099-xx" sorts after every real date, so it becomes the newest weigh-in. It cannot be
  // parsed, the window has no end, and both the series and the rows come back empty although
  // readable weigh-ins exist.
  unreadable.push_back(weigh("2099-xx", 4000));
  EXPECT_FALSE(buildWeightActivityComparisonSeries(days, false, 5, std::nullopt, unreadable, now));
  EXPECT_TRUE(buildWeightActivityDataRows(days, 5, unreadable).empty());
  const std::vector<VetraneDailyActivity> later{walk("2025-04-25", 900)};
  EXPECT_FALSE(buildWeightActivityComparisonSeries(later, false, 2, std::nullopt, weights, now));
  // The chart needs at least one walk inside the window, but the table does not: the three
  // weigh-in days remain, each without a distance.
  const auto onlyWeights = buildWeightActivityDataRows(later, 2, weights);
  EXPECT_EQ(onlyWeights.size(), 3u);
  for (const auto& r : onlyWeights) EXPECT_FALSE(r.distanceMeters);

  // A window of one day.
  const auto single = buildWeightActivityComparisonSeries({walk("2025-04-20", 2000)}, false, 2, std::nullopt,
                                                          {weigh("2025-04-20", 4000)}, now);
  ASSERT_TRUE(single);
  // Start and end coincide, yet the range is kept at 1 instead of 0 so the axis still has a width.
  EXPECT_EQ(vetraneComparisonScale(*single).maxX, 1);
  EXPECT_DOUBLE_EQ(vetraneComparisonScale(*single).activityToChartY(2.0), vetraneComparisonScale(*single).weightMinY);
}

TEST_F(ActivityRulesInBudapest, ComparisonBottomLabelSteps) {
  // The pairs sit on both sides of each change: step 1 up to 4 days, 2 up to 11, 5 up to 29 and 14
  // up to 89. From 90 on the step grows with the range, 16 at 90 and 26 at 150.
  for (const auto& [maxX, step] :
       std::vector<std::pair<double, int>>{{1, 1}, {4, 1}, {5, 2}, {11, 2}, {12, 5}, {29, 5}, {30, 14}, {61, 14}, {89, 14}, {90, 16}, {150, 26}})
    EXPECT_EQ(vetraneComparisonXLabelInterval(maxX), step) << maxX;
}

}  // namespace
}  // namespace vantrel
