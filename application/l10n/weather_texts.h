#pragma once
// The weather screen's texts in both languages.
#include <string>

namespace vantrel {

enum class WeatherText { screenTitle, locationMessage, retry, feelsPrefix, nextHour, laterToday, forecast, today };

std::string weatherText(WeatherText key, bool hungarian);
// The same in the active language.
std::string weatherText(WeatherText key);

}  // namespace vantrel
