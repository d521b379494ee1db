/*
 * Copies the published weather into the records the screen draws, and sorts weather codes into
 * conditions. The records keep the raw code and work out their condition at each call, so
 * weatherConditionFromCode decides both the picture and the effect intensity. No state is kept
 * here; the process clock comes in only through the daylight rule.
 */
#include "application/core/weather/weather_display_model.h"

#include <algorithm>

#include "application/core/common/text_trim.h"
#include "application/core/weather/weather_daytime.h"

namespace vantrel {

std::string weatherConditionText(WeatherCondition c) {
  // Indexed by the enum's numeric value, so the names must stay in the order of WeatherCondition,
  // and a new value needs its name at the same position.
  static const char* const names[] = {"clearSky", "mainlyClear", "partlyCloudy", "overcast", "fog",    "drizzle",
                                      "rain",     "snow",        "rainShowers",  "thunderstorm", "unknown"};
  return std::string("WeatherCondition.") + names[static_cast<int>(c)];
}

WeatherCondition weatherConditionFromCode(int code) {
  using C = WeatherCondition;
  switch (code) {
    case 0: return C::clearSky;
    case 1: return C::mainlyClear;
    case 2: return C::partlyCloudy;
    case 3: return C::overcast;
    // These two must be taken before the range tests below, which would otherwise carry them past
    // 82 and call them a thunderstorm.
    case 85:
    case 86: return C::snow;  // snow showers
    default: break;
  }
  // The label table's families (home_weather_ui.cpp): freezing drizzle is drizzle, freezing
  // rain is rain, and so on, never a clear sky.
  if (code < 0 || code > 99) return C::unknown;
  // Each upper bound relies on the tests before it, so the order must stay ascending: 61 fails 48
  // and 57 and becomes rain at 67, while 4 to 48 are all fog.
  if (code <= 48) return C::fog;
  if (code <= 57) return C::drizzle;
  if (code <= 67) return C::rain;
  if (code <= 77) return C::snow;
  if (code <= 82) return C::rainShowers;
  return C::thunderstorm;
}

CurrentWeather currentWeatherFromSnapshot(const HomeWeatherSnapshot& s, std::optional<Timestamp> now) {
  CurrentWeather w;
  w.temperatureF = s.temperatureF;
  w.weatherCode = s.weatherCode;
  w.humidity = s.humidity;
  w.windSpeed = s.windSpeed;
  w.pressure = s.pressure;
  w.isDay = weatherIsDaylight(s.weatherCode, now);
  return w;
}

namespace {
std::vector<HourlyForecast> stepsOf(const std::vector<HomeWeatherHourlyPoint>& points) {
  std::vector<HourlyForecast> out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back({p.time, p.temperatureF, p.weatherCode, p.isDay});
  return out;
}
}  // namespace

std::vector<HourlyForecast> hourlyRestOfTodayFromState(const HomeWeatherState& s) { return stepsOf(s.hourlyRestOfToday); }
std::vector<HourlyForecast> quarterHourlyForecastsFromState(const HomeWeatherState& s) { return stepsOf(s.quarterHourly); }

std::vector<DailyForecast> dailyForecastsFromState(const HomeWeatherState& s) {
  std::vector<DailyForecast> out;
  out.reserve(s.dailyForecast.size());
  for (const auto& d : s.dailyForecast) out.push_back({d.date, d.highF, d.lowF, d.weatherCode, d.precipitationProbability});
  return out;
}

std::string locationLabelFromSnapshot(const HomeWeatherSnapshot& s) {
  const std::string city = trimmedText(s.city.value_or(""));
  return city.empty() ? "..." : city;
}

std::string countryCodeFromSnapshot(const HomeWeatherSnapshot& s) {
  const std::string code = trimmedText(s.countryCode.value_or(""));
  return code.empty() ? "XX" : code;
}

double weatherEffectIntensity(const CurrentWeather& w) {
  switch (w.condition()) {
    case WeatherCondition::thunderstorm: return 0.9;
    case WeatherCondition::snow: return 0.7;
    case WeatherCondition::fog: return 0.5;
    case WeatherCondition::drizzle: return 0.4;
    case WeatherCondition::rain:
    // Wind sets the strength within limits: 30 gives 0.6, 10 would give 0.2 and is raised to 0.3,
    // 60 would give 1.2 and is cut to 1.0.
    case WeatherCondition::rainShowers: return std::clamp(w.windSpeed / 50.0, 0.3, 1.0);
    default: return 0;
  }
}

std::vector<HourlyForecast> nextFourQuarterHourSlots(std::vector<HourlyForecast> steps, Timestamp now) {
  const Timestamp from = now - std::chrono::seconds(60);
  // The minute of grace keeps a slot that has just begun: at 10:00:30 the limit is 09:59:30, so
  // the 10:00 step stays and 09:45 goes. A step exactly on the limit stays too.
  std::erase_if(steps, [&](const HourlyForecast& h) { return h.time < from; });
  // Sorting has to come before the cut to four, or later steps could displace earlier ones; steps
  // with equal times keep their given order.
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  if (steps.size() > 4) steps.resize(4);
  return steps;
}

}  // namespace vantrel
