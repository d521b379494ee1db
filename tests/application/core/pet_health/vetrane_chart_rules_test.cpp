// The trend chart's rules (bounds, reference lines, dots, bar widths, label steps, axis texts,
// velocities) and the vaccination states, in a zone with daylight-saving time: a 30-day window
// counts calendar days, so the change of clocks moves no boundary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "application/core/pet_health/vetrane_dates.h"
#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/core/pet_health/vetrane_vaccination_summary.h"

namespace vantrel {
namespace {

using namespace std::chrono;

// Budapest: clocks go forward on 2025-03-30 and back on 2025-10-26.
class BudapestZoneForChartRules : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Kept as a copy, since the setenv below may invalidate what getenv returned.
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Budapest", 1);
    // Makes the C library take up the new zone before any local midnight is computed.
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    // Applies the restored zone, so tests that run later do not stay in Budapest time.
    tzset();
  }
  // Places a point at local midnight of its date, with empty texts because only time and value
  // matter to these rules. The parse result is dereferenced unchecked, so the date must be
  // readable.
  static VetraneChartPoint at(const char* date, double v) {
    return {vetraneLocalMidnight(*vetraneParseDate(date)), v, "", "", std::nullopt};
  }
  std::optional<std::string> saved_;
};

TEST_F(BudapestZoneForChartRules, TheLayoutTable) {
  // The expected bounds are 0.9 times the lowest and 1.12 times the highest value that counts: 100
  // and 100 give 90 to 112. A safe zone of 100 to 140 takes part, hence 140 × 1.12 = 156.8.
  // Baselines take part only when they are shown: 3600 and 4400 give 3240 to 4928, while the far
  // pair leaves 3330 to 4480 from the data alone. Without points, or with only zeros, the range is
  // 0 to 1.
  struct Case {
    const char* what;
    std::vector<double> values;
    std::optional<double> safeLo, safeHi, baseLo, baseHi;
    double minY, maxY, dot, bar;
    int step;
    bool lowShown, highShown, band;
  } cases[] = {
      {"no points", {}, {}, {}, {}, {}, 0, 1, 3, 10, 1, false, false, false},
      {"equal values", {100, 100}, {}, {}, {}, {}, 90, 112, 3, 10, 1, false, false, false},
      {"all zero", {0, 0, 0}, {}, {}, {}, {}, 0, 1, 3, 10, 1, false, false, false},
      {"safe zone widens", {120, 125}, 100, 140, {}, {}, 90, 156.8, 3, 10, 1, false, false, true},
      {"inverted zone: no band, still widens", {120}, 100, 90, {}, {}, 90, 134.4, 3, 10, 1, false, false, false},
      {"baselines near the data", {3700, 4000}, {}, {}, 3600, 4400, 3240, 4928, 3, 10, 1, true, true, false},
      {"baselines far away", {3700, 4000}, {}, {}, 3000, 5400, 3330, 4480, 3, 10, 1, false, false, false},
  };
  for (const auto& c : cases) {
    VetraneTrendInputs in;
    int d = 1;
    // The day is not padded, giving "2025-03-1", which works only because the date rule accepts
    // single digits.
    for (double v : c.values) in.points.push_back(at(("2025-03-" + std::to_string(d++)).c_str(), v));
    in.safeZoneLower = c.safeLo;
    in.safeZoneUpper = c.safeHi;
    in.baselineLower = c.baseLo;
    in.baselineUpper = c.baseHi;
    const auto l = vetraneTrendLayout(in);
    // Compared with a tolerance, because products such as 140 × 1.12 are not exact in binary.
    EXPECT_NEAR(l.minY, c.minY, 1e-6) << c.what;
    EXPECT_NEAR(l.maxY, c.maxY, 1e-6) << c.what;
    EXPECT_EQ(l.showBaselineLower, c.lowShown) << c.what;
    EXPECT_EQ(l.showBaselineUpper, c.highShown) << c.what;
    EXPECT_EQ(l.hasSafeZone, c.band) << c.what;
  }
  // Dots, bar widths and bottom label steps by the number of points.
  struct Count {
    // The counts sit on both sides of each change. Dots have radius 3 up to 6 points, 2 up to 12
    // and none from 13; bars are 10 wide up to 20 points, 6 up to 40 and 4 beyond. The label step
    // is 8 from 25 to 60 points, then grows with the count: 11 at 61 and 61 at 365.
    std::size_t n;
    double dot, bar;
    int step;
  } counts[] = {{1, 3, 10, 1},  {4, 3, 10, 1},  {5, 3, 10, 2},  {6, 3, 10, 2}, {7, 2, 10, 2},  {12, 2, 10, 4},
                {13, 0, 10, 4}, {20, 0, 10, 4}, {21, 0, 6, 4},  {24, 0, 6, 4}, {25, 0, 6, 8},  {40, 0, 6, 8},
                {41, 0, 4, 8},  {60, 0, 4, 8},  {61, 0, 4, 11}, {365, 0, 4, 61}};
  for (const auto& c : counts) {
    VetraneTrendInputs in;
    for (std::size_t i = 0; i < c.n; ++i)
      in.points.push_back({system_clock::time_point{} + hours(24 * i), 1.0 + i, "", "", std::nullopt});
    // Spacing the points 24 hours apart from the epoch gives each its own date, even for the
    // 365-point row.
    const auto l = vetraneTrendLayout(in);
    EXPECT_EQ(l.dotRadius, c.dot) << c.n;
    EXPECT_EQ(l.barWidth, c.bar) << c.n;
    EXPECT_EQ(l.labelStep, c.step) << c.n;
  }
  // A y label within a tenth of an interval of a drawn safe-zone bound is left out.
  VetraneTrendInputs zone;
  zone.points = {at("2025-03-01", 100), at("2025-03-02", 100)};
  // The lower bound lies below both points, so it sets the bottom of the axis: 90 × 0.9 = 81. The
  // bound itself therefore falls inside the drawn range, where a label could collide with it.
  zone.safeZoneLower = 90;
  zone.safeZoneUpper = 100;
  const auto zl = vetraneTrendLayout(zone);
  for (double v : vetraneYLabelValues(zl, zone)) EXPECT_GT(std::abs(v - 90), 0.1 * zl.interval) << v;
}

TEST_F(BudapestZoneForChartRules, AxisTextsVelocitiesAndAccent) {
  // The number of decimals is chosen before rounding: 9999 g is under 10 kg, keeps one decimal and
  // reads "10.0 kg", while 12400 g has none. 4250 g rounds its half up to 4.3, where printf's
  // usual half-to-even rounding would give 4.2. For kilometres, values up to 100 are taken as
  // kilometres and larger ones as metres, so 101 becomes "0.10 km".
  struct Text {
    double v;
    VetraneTrendAxisUnit unit;
    const char* out;
  } texts[] = {{12400, VetraneTrendAxisUnit::automatic, "12k"}, {1500, VetraneTrendAxisUnit::automatic, "1.5k"},
               {72, VetraneTrendAxisUnit::automatic, "72"},     {2.5, VetraneTrendAxisUnit::automatic, "2.5"},
               {0.5, VetraneTrendAxisUnit::automatic, "0.50"},  {4250, VetraneTrendAxisUnit::grams, "4.3 kg"},
               {850, VetraneTrendAxisUnit::grams, "0.85 kg"},   {12400, VetraneTrendAxisUnit::grams, "12 kg"},
               {9999, VetraneTrendAxisUnit::grams, "10.0 kg"},  {100, VetraneTrendAxisUnit::kilometers, "100 km"},
               {101, VetraneTrendAxisUnit::kilometers, "0.10 km"}};
  for (const auto& t : texts) EXPECT_EQ(formatVetraneAxisY(t.v, t.unit), t.out) << t.v;
  // The noon offset shows that the time of day does not affect the label.
  EXPECT_EQ(formatVetraneAxisX(vetraneLocalMidnight(*vetraneParseDate("2025-03-05")) + hours(12)), "Mar 5");
  EXPECT_EQ(vetraneFormatDate(*vetraneParseDate("2025-03-05")), "Mar 5, 2025");

  // Across the spring change a day is 23 hours: the divisor still counts one day.
  EXPECT_EQ(vetraneVelocityPerDay({at("2025-03-30", 4000), at("2025-03-31", 4010)}), 10.0);
  // Two points on one day would mean dividing by zero days, so there is no velocity; the same goes
  // for a single point.
  EXPECT_EQ(vetraneVelocityPerDay({at("2025-03-30", 4000), at("2025-03-30", 4010)}), std::nullopt);
  EXPECT_EQ(vetraneVelocityPerDay({at("2025-03-30", 4000)}), std::nullopt);
  // Only the newest within 30 days: all points; two within: those two.
  EXPECT_EQ(vetraneRecentVelocity({at("2025-01-30", 3000), at("2025-03-31", 3900)}), 15.0);
  // 1 March is exactly 30 days before the newest point and still counts, so the result is 300 / 30
  // = 10. All three points together would give 800 / 89, about 9.
  EXPECT_EQ(vetraneRecentVelocity({at("2025-01-01", 3000), at("2025-03-01", 3500), at("2025-03-31", 3800)}), 10.0);

  // Only the whole word "female" gets the pink, with either capitalisation shown here.
  // Abbreviations, "MALE" and a missing sex all share the blue.
  EXPECT_EQ(vetraneKittenAccent(std::string("female")), 0xFFF38FB6u);
  EXPECT_EQ(vetraneKittenAccent(std::string("Female")), 0xFFF38FB6u);
  for (const char* s : {"F", "MALE"}) EXPECT_EQ(vetraneKittenAccent(std::string(s)), 0xFF6FB1F0u) << s;
  EXPECT_EQ(vetraneKittenAccent(std::nullopt), 0xFF6FB1F0u);

  const auto today = *vetraneParseDate("2025-04-10");
  // The baseline begins on the first birthday itself; a pet one day younger has none.
  EXPECT_EQ(vetraneAdultWeightBaseline(vetraneParseDate("2024-04-10"), std::string("Female"), today),
            (VetraneAdultWeightBaseline{3200, 4500}));
  EXPECT_EQ(vetraneAdultWeightBaseline(vetraneParseDate("2024-04-11"), std::string("Female"), today), std::nullopt);
  // The sex must match as a whole, so "female cat" falls into the other, heavier range.
  EXPECT_EQ(vetraneAdultWeightBaseline(vetraneParseDate("2024-04-10"), std::string("female cat"), today),
            (VetraneAdultWeightBaseline{3600, 5400}));
}

TEST_F(BudapestZoneForChartRules, VaccinationStatesCountCalendarDaysAcrossTheClockChange) {
  // Today is 2025-03-20; the thirtieth day (2025-04-19) lies past the spring change.
  const auto today = *vetraneParseDate("2025-03-20");
  // The last valid day is still due soon, not expired, and so is the thirtieth day from today; the
  // thirty-first is valid. A time of day is ignored, so 23:30 on 19 April counts as that day.
  struct Case {
    const char* validUntil;
    VetraneVaccinationStatus status;
  } cases[] = {
      {"2025-03-19", VetraneVaccinationStatus::expired}, {"2025-03-20", VetraneVaccinationStatus::dueSoon},
      {"2025-04-19", VetraneVaccinationStatus::dueSoon}, {"2025-04-20", VetraneVaccinationStatus::valid},
      {"2025-04-19T23:30:00", VetraneVaccinationStatus::dueSoon},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classifyVetraneValidity(*vetraneParseDate(c.validUntil), today), c.status) << c.validUntil;
  // The autumn change: today 2025-10-10, the 30th day 2025-11-09.
  const auto autumn = *vetraneParseDate("2025-10-10");
  // With the extra hour in October, thirty days last longer than 30 × 24 hours, and the boundary
  // must still fall on 9 November.
  EXPECT_EQ(classifyVetraneValidity(*vetraneParseDate("2025-11-09"), autumn), VetraneVaccinationStatus::dueSoon);
  EXPECT_EQ(classifyVetraneValidity(*vetraneParseDate("2025-11-10"), autumn), VetraneVaccinationStatus::valid);

  // Two core vaccinations, one due soon and one valid for another year, plus an expired rabies one
  // placed last in the list.
  const std::vector<VetraneVaccination> list = {
      {"b", "Core booster", "2024-04-01", std::nullopt, "2025-04-01"},
      {"c", "CORE", "2024-05-01", std::nullopt, "2026-05-01"},
      {"r", "Rabies", "2024-03-01", "rabies", "2025-03-01"},
  };
  const auto s = summarizeVaccinations(list, today);
  // The expired dot comes first although its entry is last in the list. The valid "c" gives no
  // dot, and it does not hide "b" even though both names contain "core".
  EXPECT_EQ(s.dots, (std::vector<VetraneVaccinationDot>{{"r", VetraneVaccinationStatus::expired},
                                                        {"b", VetraneVaccinationStatus::dueSoon}}));
  EXPECT_TRUE(s.hasDueSoon);
  EXPECT_FALSE(s.allExpired);
  // Recognised as rabies by its name alone. Without a validity date, a vaccination given more than
  // a year before today counts as expired.
  const auto rabiesOnly = summarizeVaccinations({{"r", "Rabies", "2024-03-01", std::nullopt, std::nullopt}}, today);
  EXPECT_TRUE(rabiesOnly.allExpired);
  EXPECT_FALSE(rabiesOnly.hasDueSoon);
  EXPECT_TRUE(summarizeVaccinations({{"x", "FeLV", "2024-03-01", std::nullopt, "2026-01-01"}}, today).dots.empty());

  // The lenient date rule.
  EXPECT_EQ(vetraneParseDate("2024-5-3"), *vetraneParseDate("2024-05-03"));
  EXPECT_EQ(vetraneParseDate("2024-05-03Tnoise"), *vetraneParseDate("2024-05-03"));
  EXPECT_EQ(vetraneParseDate("2024-05"), std::nullopt);
  EXPECT_EQ(vetraneParseDate(""), std::nullopt);
}

}  // namespace
}  // namespace vantrel
