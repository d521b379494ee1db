// The figures the health report derives from its payload: the weight insight, the comparison's
// window, the usable vitals days and the report's texts.
#include <gtest/gtest.h>

#include "application/core/pet_health/vetrane_health_report_payload.h"

namespace vantrel {
namespace {

// Checks the figures and texts the health report derives from its payload by handing small made-up
// payloads to its functions. This builder serves the weight tests: it returns an English payload
// generated now, with the weighings in the order given and ids w0, w1 and so on. The tests then
// add activities or replace records as a case needs. No server, cache or container takes part, so
// an expected value follows from the dates and numbers in the test alone.
VetraneHealthReportPayload reportWith(std::vector<std::pair<std::string, int>> weights) {
  VetraneHealthReportPayload p;
  p.languageCode = "en";
  p.generatedAt = std::chrono::system_clock::now();
  for (std::size_t i = 0; i < weights.size(); ++i)
    p.weightRecords.push_back({"w" + std::to_string(i), weights[i].first, weights[i].second});
  return p;
}

TEST(VetraneHealthReportRules, WeightInsightTable) {
  EXPECT_FALSE(computeReportWeightInsight(reportWith({})));
  const auto one = *computeReportWeightInsight(reportWith({{"2024-05-01", 3000}}));
  EXPECT_EQ(one.lastGrams, 3000);
  // A single weighing gives a last weight but nothing to compare with, so the change and both
  // daily rates stay empty.
  EXPECT_FALSE(one.changeGrams || one.growthGramsPerDay || one.last30GramsPerDay);
  const auto sameDay = *computeReportWeightInsight(reportWith({{"2024-05-01", 3000}, {"2024-05-01T18:00:00Z", 3010}}));
  EXPECT_FALSE(sameDay.growthGramsPerDay) << "no whole day between them";
  // The change is taken from the previous weighing, 3250 - 3200 = 50 g, and its percentage from
  // that weight, 50 / 3200 = 1.5625 %. Growth runs from the first weighing instead: 250 g over the
  // 24 days from 1 to 25 May. All three lie within the last 30 days, so that rate is the same.
  const auto may = *computeReportWeightInsight(reportWith({{"2024-05-01", 3000}, {"2024-05-20", 3200}, {"2024-05-25", 3250}}));
  EXPECT_EQ(may.changeGrams, 50);
  EXPECT_DOUBLE_EQ(*may.changePercent, 1.5625);
  EXPECT_DOUBLE_EQ(*may.growthGramsPerDay, 250.0 / 24);
  EXPECT_DOUBLE_EQ(*may.last30GramsPerDay, 250.0 / 24);
  EXPECT_EQ(may.previousDate, "2024-05-20");
  // Only the April weighing falls in the last 30 days, and one point gives no rate, so the 30-day
  // figure takes the overall one, 400 g over 91 days.
  const auto sparse = *computeReportWeightInsight(reportWith({{"2024-01-01", 3000}, {"2024-04-01", 3400}}));
  EXPECT_EQ(sparse.last30GramsPerDay, sparse.growthGramsPerDay) << "one record in the window";
  // A weighing whose date does not read is skipped, not a failed report.
  const auto bad = *computeReportWeightInsight(reportWith({{"2024-05-01", 3000}, {"soon", 9999}, {"2024-05-20", 3200}}));
  EXPECT_EQ(bad.lastGrams, 3200);
  // Measured from 3000, the previous readable weighing, and not from the 9999 in between.
  EXPECT_EQ(bad.changeGrams, 200);
}

TEST(VetraneHealthReportRules, ComparisonWindowAndSeries) {
  using std::chrono::day, std::chrono::month, std::chrono::year;
  // Five months back from 31 July would be 31 February, so the day is held to the month's last: 29
  // in a leap year, 28 otherwise. From March the step also crosses into the year before.
  EXPECT_EQ(reportSubtractMonths({year{2024}, month{7}, day{31}}), (VetraneDate{year{2024}, month{2}, day{29}}));
  EXPECT_EQ(reportSubtractMonths({year{2023}, month{7}, day{31}}), (VetraneDate{year{2023}, month{2}, day{28}}));
  EXPECT_EQ(reportSubtractMonths({year{2024}, month{3}, day{15}}), (VetraneDate{year{2023}, month{10}, day{15}}));
  // The payload is generated now but its records are from 2024: the window ends at the newest
  // record, 31 July, and not at today.
  auto p = reportWith({{"2024-07-31", 4000}, {"2024-01-10", 3000}});
  p.dailyActivities.push_back({"a0", "2024-07-01", 0.0, {}, {}, {}, {}, {}});
  EXPECT_FALSE(buildReportWeightActivityComparison(p)) << "a walk of 0 m is no comparison point";
  p.dailyActivities.push_back({"a1", "2024-03-01", 1500.0, {}, {}, {}, {}, {}});
  const auto c = *buildReportWeightActivityComparison(p);
  EXPECT_EQ(c.start, (VetraneDate{year{2024}, month{2}, day{29}}));
  ASSERT_EQ(c.weights.size(), 1u) << "January lies before the window";
  // Days count from the window's start as 0: 29 February is 0, 1 March is 1 and 31 July is 153.
  EXPECT_EQ(c.weights[0].day, 153);
  ASSERT_EQ(c.activities.size(), 1u);
  EXPECT_EQ(c.activities[0].day, 1);
  EXPECT_DOUBLE_EQ(*c.activities[0].distanceKm, 1.5);
  // The five-month series keeps a 0 m walk and skips an unreadable weighing (never "now").
  auto recent = reportWith({});
  // The series is measured back from the generation time, so these dates are built relative to
  // today; fixed ones would drift out of the window.
  const auto today = vetraneLocalDate(recent.generatedAt);
  const auto text = [](VetraneDate d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return std::string(b);
  };
  // Five months span at most 153 days, so the weighing 200 days back is outside and the one 10
  // days back is the single point left.
  recent.weightRecords = {{"a", text(vetraneAddDays(today, -200)), 3000}, {"b", text(vetraneAddDays(today, -10)), 3100},
                          {"c", "not a date", 3200}};
  recent.dailyActivities = {{"x", text(vetraneAddDays(today, -3)), 0.0, {}, {}, {}, {}, {}}};
  EXPECT_EQ(weightChartPoints(recent).size(), 1u);
  ASSERT_EQ(activityChartPoints(recent).size(), 1u);
  EXPECT_DOUBLE_EQ(activityChartPoints(recent)[0].value, 0);
}

TEST(VetraneHealthReportRules, VitalsAndTexts) {
  const auto day = [](std::optional<int> heart, std::optional<int> breath, std::optional<std::string> status) {
    KittenVitalsDay d;
    d.dayKey = "2024-05-01";
    d.heartRateBpm = heart;
    d.respiratoryRateRpm = breath;
    d.heartRateStatus = status;
    return d;
  };
  // One of the three days is usable. They are a day with readings under NOT_ENOUGH_DATA_TODAY, an
  // empty day, and one with a breathing rate but neither heart rate nor status.
  EXPECT_EQ(reportUsableVitals({day(120, 24, "NOT_ENOUGH_DATA_TODAY"), day({}, {}, {}), day({}, 20, {})}).size(), 1u);
  const struct {
    std::optional<std::string> sex;
    const char* label;
  } sexes[] = {{"FEMALE_NEUTERED", "Female · neutered"}, {"MALE_NEUTERED", "Male · neutered"}, {"MALE", "Male"},
               {"female", "Female"}, {"UNKNOWN_SEX", "UNKNOWN SEX"}, {std::nullopt, ""}};
  // Known values match in either case, an unknown one is shown with its underscores as spaces, and
  // a missing one gives an empty text.
  for (const auto& c : sexes) EXPECT_EQ(formatReportSex(c.sex), c.label) << c.label;
  EXPECT_EQ(vetraneKittenAccentArgb("female"), 0xFFF38FB6u);
  EXPECT_EQ(vetraneKittenAccentArgb("MALE"), 0xFF6FB1F0u);
  // A missing sex takes the same accent as a male.
  EXPECT_EQ(vetraneKittenAccentArgb(std::nullopt), 0xFF6FB1F0u);
  EXPECT_EQ(formatReportBloodParam("  •→ - ALT"), "ALT");
  // Leading bullets, arrows, dashes and spaces are stripped; a name made of nothing else comes out
  // as a dash, so the cell is not blank.
  EXPECT_EQ(formatReportBloodParam("•↳-"), "-");
  // Text that does not read as a date is cut to its first ten characters, the length of
  // YYYY-MM-DD.
  EXPECT_EQ(shortReportDate("not a real date text", "en"), "not a rea" "l");
  EXPECT_EQ(shortReportDate("2024-05-03", "en"), "May 3, 2024");
  // The household's zone decides the date-time's day.
  const auto t = std::chrono::sys_days{std::chrono::year{2024} / 5 / 3} + std::chrono::hours{23};
  // 23:00 UTC on 3 May is already 11:00 on 4 May in Auckland, but still 19:00 on 3 May in New
  // York.
  EXPECT_NE(formatReportDateTime(t, "en", "Pacific/Auckland").find("May 4"), std::string::npos)
      << formatReportDateTime(t, "en", "Pacific/Auckland");
  EXPECT_NE(formatReportDateTime(t, "en", "America/New_York").find("May 3"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
