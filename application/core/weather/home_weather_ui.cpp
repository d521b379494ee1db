#include "application/core/weather/home_weather_ui.h"

#include <cmath>

#include "application/core/weather/weather_daytime.h"

namespace vantrel {

WeatherConditionLook weatherConditionLook(int code, std::optional<Timestamp> at) {
  constexpr WeatherConditionLook night{"Clear night", "Tiszta éjszaka", WeatherPictogram::moon, 0xFF94A3B8};
  constexpr WeatherConditionLook snowy{"Snowy", "Havas", WeatherPictogram::snowflake, 0xFF93C5FD};
  // Snow showers are snow, as the weather screen paints them.
  if (code == 85 || code == 86) return snowy;
  if (code == 0)
    return weatherIsDaylight(code, at) ? WeatherConditionLook{"Sunny", "Napos", WeatherPictogram::sun, 0xFFF59E0B} : night;
  if (code == 1)
    return weatherIsDaylight(code, at)
               ? WeatherConditionLook{"Mostly clear", "Többnyire tiszta", WeatherPictogram::sun, 0xFF60A5FA}
               : night;
  if (code <= 3) return {"Partly cloudy", "Részben felhős", WeatherPictogram::cloudOutline, 0xFF60A5FA};
  if (code <= 48) return {"Foggy", "Ködös", WeatherPictogram::blurredDots, 0xFF94A3B8};
  if (code <= 57) return {"Drizzly", "Szitáló eső", WeatherPictogram::fineGrains, 0xFF3B82F6};
  if (code <= 67) return {"Rainy", "Esős", WeatherPictogram::waterDrop, 0xFF3B82F6};
  if (code <= 77) return snowy;
  if (code <= 82) return {"Showers", "Zápor", WeatherPictogram::fineGrains, 0xFF6366F1};
  if (code <= 99) return {"Stormy", "Viharos", WeatherPictogram::thunderstorm, 0xFF6366F1};
  return {"Cloudy", "Felhős", WeatherPictogram::filledCloud, 0xFF9CA3AF};
}

std::string homeWeatherLabel(bool hungarian, int code, std::optional<Timestamp> at) {
  const auto look = weatherConditionLook(code, at);
  return hungarian ? look.hu : look.en;
}

WeatherPictogram homeWeatherIcon(int code, std::optional<Timestamp> at) { return weatherConditionLook(code, at).pictogram; }

std::uint32_t homeWeatherIconColor(int code, std::optional<Timestamp> at) { return weatherConditionLook(code, at).colour; }

const char* weatherPictogramIconName(WeatherPictogram p) {
  switch (p) {
    case WeatherPictogram::sun: return "weather-clear-symbolic";
    case WeatherPictogram::moon: return "weather-clear-night-symbolic";
    case WeatherPictogram::cloudOutline: return "weather-few-clouds-symbolic";
    case WeatherPictogram::blurredDots: return "weather-fog-symbolic";
    case WeatherPictogram::fineGrains: return "weather-showers-scattered-symbolic";
    case WeatherPictogram::waterDrop: return "weather-showers-symbolic";
    case WeatherPictogram::snowflake: return "weather-snow-symbolic";
    case WeatherPictogram::thunderstorm: return "weather-storm-symbolic";
    case WeatherPictogram::filledCloud: return "weather-overcast-symbolic";
  }
  return "weather-overcast-symbolic";
}

long roundedDegrees(double value) { return std::lround(value); }

}  // namespace vantrel
