/*
 * Splits a time into local clock parts and takes the daylight decision from the hour alone.
 */
#include "application/core/weather/weather_daytime.h"

#include <ctime>

#include "platform/async/clock.h"

namespace vantrel {

LocalClock localClockOf(Timestamp at) {
  // Flooring goes towards the past, so a fractional time before 1970 stays in its own second: -0.5
  // s becomes -1, where a plain cast would give 0.
  const std::time_t s = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::floor<std::chrono::seconds>(at).time_since_epoch())
                            .count();
  std::tm tm{};
  localtime_r(&s, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

Timestamp weatherNow() { return std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow()); }

bool weatherIsDaylightClock(Timestamp at) {
  const int hour = localClockOf(at).hour;
  return hour >= 5 && hour <= 21;
}

bool weatherIsDaylight(int weatherCode, std::optional<Timestamp> displayAt) {
  if (weatherCode > 2) return true;
  return weatherIsDaylightClock(displayAt.value_or(weatherNow()));
}

}  // namespace vantrel
