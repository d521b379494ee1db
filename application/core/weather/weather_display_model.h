#pragma once
// What the weather screen and its painters draw from: the published weather turned into small
// display records, and the numeric WMO code reduced to one of eleven display conditions that every
// painter and forecast row switches on. Temperatures stay in °F and the other measurements in the
// server's units: nothing here converts.
#include <optional>
#include <string>
#include <vector>

#include "application/core/weather/home_weather_state.h"

namespace vantrel {

enum class WeatherCondition {
  clearSky,
  mainlyClear,
  partlyCloudy,
  overcast,
  fog,
  drizzle,
  rain,
  snow,
  rainShowers,
  thunderstorm,
  unknown,
};
// "WeatherCondition." and the value's name.
std::string weatherConditionText(WeatherCondition c);

// Codes the forecast names map as the WMO families do; the other codes from 0 to 99 follow the
// family the condition label gives them, so a label and its picture always agree; anything
// outside 0..99 is `unknown`.
WeatherCondition weatherConditionFromCode(int code);

struct CurrentWeather {
  double temperatureF = 0;
  int weatherCode = 0;
  double humidity = 0;
  double windSpeed = 0;
  double pressure = 0;
  bool isDay = true;
  WeatherCondition condition() const { return weatherConditionFromCode(weatherCode); }
};

struct HourlyForecast {
  Timestamp time{};
  double temperatureF = 0;
  int weatherCode = 0;
  std::optional<bool> isDay;
  WeatherCondition condition() const { return weatherConditionFromCode(weatherCode); }
};

struct DailyForecast {
  Timestamp date{};
  double highF = 0;
  double lowF = 0;
  int weatherCode = 0;
  std::optional<int> precipitationProbability;
  WeatherCondition condition() const { return weatherConditionFromCode(weatherCode); }
};

// `isDay` by the daylight rule at `now` (the process clock when none).
CurrentWeather currentWeatherFromSnapshot(const HomeWeatherSnapshot& s, std::optional<Timestamp> now = std::nullopt);
std::vector<HourlyForecast> hourlyRestOfTodayFromState(const HomeWeatherState& s);
std::vector<HourlyForecast> quarterHourlyForecastsFromState(const HomeWeatherState& s);
std::vector<DailyForecast> dailyForecastsFromState(const HomeWeatherState& s);
// The trimmed city, "..." when none.
std::string locationLabelFromSnapshot(const HomeWeatherSnapshot& s);
// The trimmed country code as given, "XX" when none.
std::string countryCodeFromSnapshot(const HomeWeatherSnapshot& s);
// The particle intensity of the effect overlay, 0 to 1.
double weatherEffectIntensity(const CurrentWeather& w);

// The next-hour slots: steps not before `now` − 60 s, earliest first, at most four.
std::vector<HourlyForecast> nextFourQuarterHourSlots(std::vector<HourlyForecast> steps, Timestamp now);

}  // namespace vantrel
