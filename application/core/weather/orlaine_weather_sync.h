#pragma once
// The home weather told to the assistant, so that it can speak about it: current conditions, the
// next hours and the next days, while the account lets the assistant use its location.
#include <nlohmann/json.hpp>

#include "application/core/weather/home_weather_state.h"
#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

inline constexpr const char* kOrlaineWeatherPath = "/api/users/me/orlaine-location/weather";

// The request body: keys in order; at most 12 hourly steps and 4 days; `city` only when not blank.
nlohmann::ordered_json orlaineWeatherBody(const HomeWeatherState& state);

// Sends the state when it is usable, a user is signed in and online, and location sharing with the
// assistant is on (`enabled` of orlaineLocationPeekProvider). Never fails.
platform::Task<void> syncHomeWeatherForOrlaine(platform::state::ProviderContainer& c, HomeWeatherState state);
// Makes sure weather is loaded (one refresh when the current value is not usable), then syncs it.
// Never fails.
platform::Task<void> ensureHomeWeatherSyncedForOrlaine(platform::state::ProviderContainer& c);

}  // namespace vantrel
