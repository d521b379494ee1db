#pragma once
// Reports the device's time-zone offset to the server: after sign-in, after going online and on
// each return to the foreground. Fire and forget.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class ApiClient;

// {"offsetMinutes": whole minutes (towards zero), "abbrev": name} — abbrev only when not empty.
nlohmann::ordered_json timezoneSyncBody(std::int64_t utcOffsetSeconds, const std::string& abbreviation);
// The body for the local time now.
nlohmann::ordered_json currentTimezoneSyncBody();

// POST /api/users/me/timezone; never fails.
platform::Task<void> syncUserTimezone(ApiClient& api);
// Queues one sync through the container's REST client.
void scheduleTimezoneSync(platform::state::ProviderContainer& container);

}  // namespace vantrel
