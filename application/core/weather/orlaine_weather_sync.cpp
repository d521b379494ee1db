#include "application/core/weather/orlaine_weather_sync.h"

#include <cstdio>

#include <glib.h>

#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/core/common/await_async_value.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/weather/home_weather_notifier.h"
#include "application/core/weather/weather_daytime.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

// Signed in, online, and the account lets the assistant use the location.
bool gateOpen(platform::state::ProviderContainer& c) {
  return c.read(signedInUserInputProvider).has_value() && !c.read(isOfflineInputProvider) &&
         c.read(apiClientInputProvider) && c.read(orlaineLocationPeekProvider).enabled;
}

}  // namespace

nlohmann::ordered_json orlaineWeatherBody(const HomeWeatherState& state) {
  nlohmann::ordered_json body;
  if (!state.snapshot) return body;
  const auto& s = *state.snapshot;
  body["currentF"] = s.temperatureF;
  body["feelsLikeF"] = s.feelsLikeF;
  body["weatherCode"] = s.weatherCode;
  if (const auto city = trimmedText(s.city.value_or("")); !city.empty()) body["city"] = city;
  auto hourly = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < state.hourlyRestOfToday.size() && i < 12; ++i) {
    const auto& p = state.hourlyRestOfToday[i];
    const auto lc = localClockOf(p.time);
    char hm[8];
    std::snprintf(hm, sizeof hm, "%02d:%02d", lc.hour, lc.minute);
    nlohmann::ordered_json step;
    step["hour"] = hm;
    step["tempF"] = p.temperatureF;
    step["weatherCode"] = p.weatherCode;
    hourly.push_back(std::move(step));
  }
  body["hourly"] = std::move(hourly);
  auto daily = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < state.dailyForecast.size() && i < 4; ++i) {
    const auto& d = state.dailyForecast[i];
    const auto lc = localClockOf(d.date);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", lc.year, lc.month, lc.day);
    nlohmann::ordered_json day;
    day["date"] = date;
    day["highF"] = d.highF;
    day["lowF"] = d.lowF;
    day["weatherCode"] = d.weatherCode;
    daily.push_back(std::move(day));
  }
  body["daily"] = std::move(daily);
  return body;
}

platform::Task<void> syncHomeWeatherForOrlaine(platform::state::ProviderContainer& c, HomeWeatherState state) {
  if (!state.usable() || !gateOpen(c)) co_return;
  auto api = c.read(apiClientInputProvider);
  try {
    auto post = apiPostInOrder(*api, kOrlaineWeatherPath, orlaineWeatherBody(state));
    co_await std::move(post);
  } catch (const std::exception& e) {
    g_debug("assistant weather sync skipped: %s", e.what());
  }
}

platform::Task<void> ensureHomeWeatherSyncedForOrlaine(platform::state::ProviderContainer& c) {
  try {
    auto first = awaitAsyncValue(c, homeWeatherProvider);
    HomeWeatherState current = co_await std::move(first);
    if (current.usable()) {
      auto sync = syncHomeWeatherForOrlaine(c, current);
      co_await std::move(sync);
      co_return;
    }
    auto refresh = platform::state::notifierOf(c, homeWeatherProvider).refresh(false);
    co_await std::move(refresh);
    if (const auto* after = c.read(homeWeatherProvider).valueOrNull()) current = *after;
    if (current.usable()) {
      auto sync = syncHomeWeatherForOrlaine(c, current);
      co_await std::move(sync);
    }
  } catch (const std::exception& e) {
    g_debug("assistant weather ensure failed: %s", e.what());
  }
}

}  // namespace vantrel
