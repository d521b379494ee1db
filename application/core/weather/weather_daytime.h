#pragma once
// Day or night for the weather pictures: clear and mostly clear skies follow the clock, every
// other condition is drawn the same by day and by night.
#include <optional>

#include "application/models/common/json_time.h"

namespace vantrel {

// Daylight from 05:00 to 21:59 local time.
bool weatherIsDaylightClock(Timestamp at);
// Codes above 2 always count as daylight; otherwise the clock at `displayAt` (now when none).
bool weatherIsDaylight(int weatherCode, std::optional<Timestamp> displayAt = std::nullopt);

// The local wall-clock parts of a time (the process's time zone).
struct LocalClock {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
LocalClock localClockOf(Timestamp at);
// The current time by the process clock (the fake clock in tests).
Timestamp weatherNow();

}  // namespace vantrel
