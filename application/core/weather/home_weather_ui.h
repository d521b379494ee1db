#pragma once
// The condition vocabulary of the home weather chip and the weather screen: a weather code (WMO)
// as a label, a pictogram and a colour, judged by day or by night at the current time.
#include <cstdint>
#include <optional>
#include <string>

#include "application/models/common/json_time.h"

namespace vantrel {

enum class WeatherPictogram { sun, moon, cloudOutline, blurredDots, fineGrains, waterDrop, snowflake, thunderstorm, filledCloud };

struct WeatherConditionLook {
  const char* en;
  const char* hu;
  WeatherPictogram pictogram;
  std::uint32_t colour;  // ARGB
};
WeatherConditionLook weatherConditionLook(int weatherCode, std::optional<Timestamp> at = std::nullopt);

std::string homeWeatherLabel(bool hungarian, int weatherCode, std::optional<Timestamp> at = std::nullopt);
WeatherPictogram homeWeatherIcon(int weatherCode, std::optional<Timestamp> at = std::nullopt);
std::uint32_t homeWeatherIconColor(int weatherCode, std::optional<Timestamp> at = std::nullopt);
// The themed icon that draws a pictogram.
const char* weatherPictogramIconName(WeatherPictogram p);

// Rounded to the nearest integer, halves away from zero.
long roundedDegrees(double value);

}  // namespace vantrel
