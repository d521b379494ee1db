#include "application/core/assistant/orlaine_routine_service.h"

#include <cstdio>

#include <glib.h>

#include "application/core/assistant/assistant_feature.h"
#include "application/core/assistant/morning_routine.h"
#include "application/core/common/await_async_value.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/data/users_notifier.h"
#include "application/core/weather/orlaine_weather_sync.h"
#include "application/core/weather/weather_daytime.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

bool gInFlight = false;

struct InFlight {
  InFlight() { gInFlight = true; }
  ~InFlight() { gInFlight = false; }
};

}  // namespace

std::string localDateKey(Timestamp at) {
  const auto c = localClockOf(at);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
  return buf;
}

bool isMorningRoutineWindow(int localHour) { return localHour >= 4 && localHour <= 9; }

bool morningRoutineEnabledExplicitlySet() {
  return platform::prefs::Preferences::instance().getBool(kMorningRoutinePrefKey).has_value();
}

std::optional<std::string> lastMorningRoutineDate() {
  return platform::prefs::Preferences::instance().getString(kLastMorningRoutineDateKey);
}

platform::Task<void> setLastMorningRoutineDate(std::string date) {
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setString(kLastMorningRoutineDateKey, date);
  auto flushed = prefs.flush();
  co_await std::move(flushed);
}

platform::Task<void> maybeTriggerMorningRoutine(platform::state::ProviderContainer& c) {
  if (gInFlight) co_return;
  auto& routine = platform::state::notifierOf(c, orlaineMorningRoutineProvider);
  try {
    auto reconcile = routine.reconcileWithServer();
    co_await std::move(reconcile);
  } catch (const platform::OwnerGone&) {
    throw;  // the container went away: nothing here may be read any more
  } catch (const std::exception&) {
  }
  const Timestamp now = weatherNow();
  const std::string today = localDateKey(now);
  if (!loadSavedMorningRoutineEnabled() || !c.read(orlaineMorningRoutineProvider)) co_return;
  if (!isMorningRoutineWindow(localClockOf(now).hour) || lastMorningRoutineDate() == today) co_return;
  if (!c.read(signedInUserInputProvider).has_value() || c.read(isOfflineInputProvider)) co_return;
  auto api = c.read(apiClientInputProvider);
  if (!api) co_return;
  InFlight guard;
  bool botPresent = false;
  try {
    auto users = awaitAsyncValue(c, usersProvider);
    for (const auto& u : co_await std::move(users)) botPresent = botPresent || u.isBot;
  } catch (const std::exception& e) {
    g_debug("morning routine: users not read: %s", e.what());
    co_return;
  }
  if (!botPresent) co_return;
  auto weather = ensureHomeWeatherSyncedForOrlaine(c);
  co_await std::move(weather);
  try {
    auto post = apiPost(*api, kMorningRoutineTriggerPath,
                        nlohmann::json{{"localDate", today}, {"localHour", localClockOf(weatherNow()).hour}});
    co_await std::move(post);
  } catch (const std::exception& e) {
    g_debug("morning routine request failed: %s", e.what());
  }
  auto store = setLastMorningRoutineDate(today);
  co_await std::move(store);
}

}  // namespace vantrel
