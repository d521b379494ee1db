#pragma once
// The assistant's morning message, asked for when the home opens in the morning: at most once per
// local date, between 04:00 and 09:59, with the switch on, a signed-in user online and a bot
// among the users; the assistant's copy of the home weather is brought up to date first.
#include <optional>
#include <string>

#include "application/models/common/json_time.h"
#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

inline constexpr const char* kLastMorningRoutineDateKey = "orlaine_last_morning_routine_date";
inline constexpr const char* kMorningRoutineTriggerPath = "/api/orlaine/routines/morning";

// The local date of `at` as "YYYY-MM-DD".
std::string localDateKey(Timestamp at);
// Local hours 4 to 9 inclusive.
bool isMorningRoutineWindow(int localHour);
bool morningRoutineEnabledExplicitlySet();
std::optional<std::string> lastMorningRoutineDate();
platform::Task<void> setLastMorningRoutineDate(std::string date);

// One attempt per local date: the date is stored whether the request succeeded or not (but not
// when the users could not be read or hold no bot). A failure to store it reaches the caller.
platform::Task<void> maybeTriggerMorningRoutine(platform::state::ProviderContainer& c);

}  // namespace vantrel
