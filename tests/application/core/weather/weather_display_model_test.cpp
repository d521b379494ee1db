// The weather screen's display model: every code 0..99 lands on one condition whose label,
// pictogram and particle effect agree, the intensities, the place fallbacks, the day flag and the
// next-hour slots.
#include <gtest/gtest.h>

#include <set>

#include "application/core/weather/home_weather_ui.h"
#include "application/core/weather/weather_display_model.h"
#include "tests/application/core/weather/local_zone.h"

using namespace vantrel;
using testsupport::localTime;

namespace {

// Holds the weather screen's functions against each other: one weather code is turned into a
// condition, a label, a pictogram and an effect strength, and these must agree. The first case
// walks through the codes and uses conditionsForLabel to get from a label back to the conditions
// it may stand for; later cases fix single values. Label, pictogram and day flag depend on the
// local hour, so the fixture sets a fixed time zone, and localTime has to be called while it is in
// force.
class WeatherDisplayModelTest : public ::testing::Test {
 protected:
  testsupport::ScopedLocalZone zone_;
};

// The condition a label names: what the chip says and what the screen paints must agree.
std::set<WeatherCondition> conditionsForLabel(const std::string& en) {
  using C = WeatherCondition;
  // Labels are coarser than conditions, so one label may allow two of them.
  if (en == "Sunny" || en == "Mostly clear" || en == "Clear night") return {C::clearSky, C::mainlyClear};
  if (en == "Partly cloudy") return {C::partlyCloudy, C::overcast};
  if (en == "Foggy") return {C::fog};
  if (en == "Drizzly") return {C::drizzle};
  if (en == "Rainy") return {C::rain};
  if (en == "Snowy") return {C::snow};
  if (en == "Showers") return {C::rainShowers};
  if (en == "Stormy") return {C::thunderstorm};
  // A label not listed above fails the caller's checks either way: a known condition is not in
  // this set, and unknown is refused separately.
  return {C::unknown};
}

TEST_F(WeatherDisplayModelTest, EveryCodeGetsAConditionThatAgreesWithItsLabel) {
  // Noon, because the pictogram check below expects the sun for a clear sky, which holds by day.
  const auto noon = localTime(2026, 5, 1, 12, 0);
  for (int code = 0; code <= 99; ++code) {
    const auto c = weatherConditionFromCode(code);
    const std::string label = homeWeatherLabel(false, code, noon);
    EXPECT_TRUE(conditionsForLabel(label).count(c)) << code << " is " << weatherConditionText(c) << " but reads " << label;
    EXPECT_NE(c, WeatherCondition::unknown) << code;
    // A clear sky only where the label says so: nothing falls to a sunny picture.
    const bool clear = c == WeatherCondition::clearSky || c == WeatherCondition::mainlyClear;
    // Comparing the two booleans tests both directions: a clear code without a sun fails, and so
    // does a sun on any other code.
    EXPECT_EQ(clear, homeWeatherIcon(code, noon) == WeatherPictogram::sun) << code;
    // Particles exactly for the wet and foggy families.
    CurrentWeather w;
    w.weatherCode = code;
    // Rain takes its strength from the wind, so the wind is set rather than left at its default.
    w.windSpeed = 10;
    const bool wet = label == "Drizzly" || label == "Rainy" || label == "Snowy" || label == "Showers" ||
                     label == "Stormy" || label == "Foggy";
    EXPECT_EQ(weatherEffectIntensity(w) > 0, wet) << code;
  }
}

TEST_F(WeatherDisplayModelTest, TheNamedCodesMapAsTheirFamilies) {
  using C = WeatherCondition;
  // 85 and 86 count as snow, not as showers. 100 and -1 lie just outside the range and give
  // unknown instead of the nearest family.
  const std::pair<int, C> cases[] = {{0, C::clearSky},     {1, C::mainlyClear}, {2, C::partlyCloudy}, {3, C::overcast},
                                     {45, C::fog},         {48, C::fog},        {51, C::drizzle},     {56, C::drizzle},
                                     {61, C::rain},        {67, C::rain},       {77, C::snow},        {80, C::rainShowers},
                                     {85, C::snow},        {86, C::snow},       {96, C::thunderstorm}, {100, C::unknown},
                                     {-1, C::unknown}};
  for (const auto& [code, want] : cases) EXPECT_EQ(weatherConditionFromCode(code), want) << code;
  EXPECT_EQ(weatherConditionText(C::rainShowers), "WeatherCondition.rainShowers");
}

TEST_F(WeatherDisplayModelTest, IntensityFollowsTheConditionAndRainTheWind) {
  auto at = [](int code, double wind) {
    CurrentWeather w;
    w.weatherCode = code;
    w.windSpeed = wind;
    return weatherEffectIntensity(w);
  };
  // Rain and showers grow with the wind: 10 gives 0.3, 25 gives 0.5 and 80 gives 1.0. The other
  // effects have their strength even at wind 0.
  EXPECT_DOUBLE_EQ(at(61, 10), 0.3);
  EXPECT_DOUBLE_EQ(at(81, 25), 0.5);
  EXPECT_DOUBLE_EQ(at(63, 80), 1.0);
  EXPECT_DOUBLE_EQ(at(95, 0), 0.9);
  EXPECT_DOUBLE_EQ(at(71, 0), 0.7);
  EXPECT_DOUBLE_EQ(at(45, 0), 0.5);
  EXPECT_DOUBLE_EQ(at(53, 0), 0.4);
  // Strong wind alone draws nothing: a clear sky and an unknown code both stay at 0.
  EXPECT_DOUBLE_EQ(at(0, 40), 0.0);
  EXPECT_DOUBLE_EQ(at(120, 40), 0.0);
}

TEST_F(WeatherDisplayModelTest, PlaceFallbacksAndTheDayFlag) {
  HomeWeatherSnapshot s;
  s.city = "  Budapest ";
  s.countryCode = " hu";
  s.temperatureF = 72.5;
  s.humidity = 64.4;
  EXPECT_EQ(locationLabelFromSnapshot(s), "Budapest");
  EXPECT_EQ(countryCodeFromSnapshot(s), "hu") << "trimmed, case kept";
  s.city = "   ";
  s.countryCode.reset();
  // A city of spaces counts as missing, just like the country code that was reset, and each has
  // its own placeholder.
  EXPECT_EQ(locationLabelFromSnapshot(s), "...");
  EXPECT_EQ(countryCodeFromSnapshot(s), "XX");

  const auto midnight = localTime(2026, 5, 1, 0, 0);
  s.weatherCode = 61;
  EXPECT_TRUE(currentWeatherFromSnapshot(s, midnight).isDay) << "codes above 2 are always day";
  s.weatherCode = 1;
  // Up to code 2 the hour decides, so the same midnight that was day for code 61 is night for code
  // 1.
  EXPECT_FALSE(currentWeatherFromSnapshot(s, midnight).isDay);
  const auto w = currentWeatherFromSnapshot(s, midnight);
  EXPECT_EQ(w.temperatureF, 72.5) << "no conversion";
  EXPECT_EQ(w.humidity, 64.4);
}

TEST_F(WeatherDisplayModelTest, TheNextHourShowsTheEarliestFourNotLongPast) {
  const auto now = localTime(2026, 5, 1, 15, 0);
  using namespace std::chrono;
  auto step = [&](int minutes) { return HourlyForecast{now + std::chrono::minutes(minutes), 60.0 + minutes, 0, true}; };
  // Out of order, one 59 s old (kept), one 2 minutes old (dropped).
  std::vector<HourlyForecast> steps = {step(60), step(15), step(45), step(-2), step(30), step(0)};
  // Appended last although it is the earliest one kept, so the result has to be sorted.
  steps.push_back({now - seconds(59), 1, 0, true});
  const auto slots = nextFourQuarterHourSlots(steps, now);
  // Seven steps go in. The one at -2 minutes is dropped, the rest sort to -59 s, 0, 15, 30, 45 and
  // 60 minutes, and the first four stay, so the last slot is at 30.
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[0].time, now - seconds(59));
  EXPECT_EQ(slots[1].time, now);
  EXPECT_EQ(slots[3].time, now + minutes(30));
  // With only old steps the list is empty; it is not filled up to four.
  EXPECT_TRUE(nextFourQuarterHourSlots({step(-5), step(-3)}, now).empty());
}

}  // namespace
