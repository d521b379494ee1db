/*
 * Keeps today's walked metres per pet from two sources, the server's answer and the pet records.
 * Signing in, pets becoming available and the poll timer all lead to refresh(), where a single
 * flight lets overlapping callers share one fetch. Each answer replaces the state, and changes in
 * the tracking state merge the records' own figures into it. The timer fires once and is armed
 * again after each poll, so the interval follows the current hour.
 */
#include "application/core/pets/kitten_daily_walk.h"

#include <glib.h>

#include <cmath>
#include <cstdio>

#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "platform/async/clock.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/async/main_context.h"
#include "platform/state/state.h"

namespace vantrel {

using nlohmann::json;

namespace {

struct LocalTime {
  int hour = 0;
  int offsetMinutes = 0;
};

LocalTime localTimeAt(std::chrono::system_clock::time_point now) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  GDateTime* t = g_date_time_new_from_unix_local(secs);
  // GLib gives null for a time outside its supported range; hour 0 and offset 0 (UTC) then stand
  // in.
  if (!t) return {};
  // GLib reports the offset in microseconds; a zone at +5:30 comes out as 330 minutes.
  LocalTime out{g_date_time_get_hour(t), static_cast<int>(g_date_time_get_utc_offset(t) / G_TIME_SPAN_MINUTE)};
  g_date_time_unref(t);
  return out;
}

bool onlineSignedIn(const SessionState& s) { return s.ready() && s.loggedIn() && !s.offline; }

bool petsAvailable(const KittenTrackingState& s) { return s.hasAccess && s.loaded && !s.pets.empty(); }

// A plain function, so the request options are not a temporary of a co_await expression.
platform::Task<platform::http::Response> getDailyWalk(ApiClient& api, int offsetMinutes) {
  platform::http::RequestOptions options;
  options.query = {{"offsetMinutes", std::to_string(offsetMinutes)}};
  options.extras["silentApiError"] = true;
  return api.http().get("/api/tractive/pets/daily-walk", std::move(options));
}

}  // namespace

std::string kittenLocalDayKey(std::chrono::system_clock::time_point now, int offsetMinutes) {
  // The offset is added before cutting to whole days, so the UTC calendar arithmetic yields the
  // local date: 23:30 UTC on 7 March at +60 minutes becomes 00:30 and gives the 8th. floor also
  // keeps times before 1970 on the right day.
  const auto local = std::chrono::floor<std::chrono::days>(now + std::chrono::minutes(offsetMinutes));
  const std::chrono::year_month_day ymd{local};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return buf;
}

std::string kittenLocalDayKey() {
  const auto now = platform::clock().wallNow();
  // The same `now` serves both arguments, so the offset is the one in force at that instant, also
  // around a clock change.
  return kittenLocalDayKey(now, kittenLocalOffsetMinutes(now));
}

int kittenLocalOffsetMinutes(std::chrono::system_clock::time_point now) { return localTimeAt(now).offsetMinutes; }

std::chrono::seconds kittenDailyWalkRefreshInterval(int localHour) {
  if (localHour >= 7 && localHour <= 20) return std::chrono::seconds(600);
  if (localHour >= 21) return std::chrono::seconds(3600);
  return std::chrono::seconds(12600);
}

std::chrono::seconds kittenDailyWalkRefreshInterval() {
  return kittenDailyWalkRefreshInterval(localTimeAt(platform::clock().wallNow()).hour);
}

std::optional<double> kittenWalkMetersFor(const TractivePet& pet, const KittenDailyWalkState& state,
                                          const std::string& todayKey) {
  std::optional<double> own;
  // The day check keeps yesterday's figure on a pet record from counting after midnight.
  if (pet.dailyWalkMeters && pet.dailyWalkDay == todayKey) own = pet.dailyWalkMeters;
  std::optional<double> known;
  if (const auto it = state.metersByPetId.find(pet.id); it != state.metersByPetId.end()) known = it->second;
  if (own && known) return std::max(*own, *known);
  return own ? own : known;
}

std::optional<double> kittenWalkMetersFor(const TractivePet& pet, const KittenDailyWalkState& state) {
  return kittenWalkMetersFor(pet, state, kittenLocalDayKey());
}

std::string formatKittenWalkDistance(double meters) {
  char buf[32];
  if (meters < 1000) {
    // "%.0f" alone would round an exact half to the even number, 640.5 to 640; rounding first
    // gives 641.
    std::snprintf(buf, sizeof buf, "%.0f m", std::round(meters));
    return buf;
  }
  const double km = meters / 1000.0;
  std::snprintf(buf, sizeof buf, km < 10 ? "%.2f km" : "%.1f km", km);
  return buf;
}

// A throw drops the half-built result, and fetch() then keeps the walks it had.
KittenDailyWalkState kittenDailyWalkFromResponse(const json& body) {
  if (!body.is_object()) throw std::invalid_argument("daily walk: the answer is not an object");
  KittenDailyWalkState out;
  const auto pets = body.find("pets");
  if (pets != body.end() && !pets->is_null()) {
    if (!pets->is_array()) throw std::invalid_argument("daily walk: pets is not a list");
    for (const auto& entry : *pets) {
      if (!entry.is_object()) throw std::invalid_argument("daily walk: an entry is not an object");
      const auto id = entry.find("petId");
      // An entry without an id is skipped before its distance is looked at, so it cannot fail the
      // whole answer.
      if (id == entry.end() || id->is_null()) continue;
      if (!id->is_string()) throw std::invalid_argument("daily walk: petId is not a text");
      const auto meters = entry.find("distanceMeters");
      if (meters == entry.end() || !meters->is_number()) throw std::invalid_argument("daily walk: no distanceMeters");
      // When an id comes twice, the later entry wins.
      out.metersByPetId[id->get<std::string>()] = meters->get<double>();
    }
  }
  const auto day = body.find("day");
  if (day != body.end() && day->is_string()) out.dayKey = day->get<std::string>();
  out.hasFetched = true;
  return out;
}

std::optional<KittenDailyWalkState> kittenDailyWalkMergedWithPets(const KittenDailyWalkState& state,
                                                                  const std::vector<TractivePet>& pets,
                                                                  const std::string& todayKey) {
  bool any = false;
  KittenDailyWalkState next = state;
  for (const auto& p : pets) {
    if (p.dailyWalkDay != todayKey || !p.dailyWalkMeters) continue;
    any = true;
    // emplace leaves an existing entry alone, so the larger figure is chosen by hand: 800 in the
    // state and 950 on the record give 950.
    auto [it, inserted] = next.metersByPetId.emplace(p.id, *p.dailyWalkMeters);
    if (!inserted) it->second = std::max(it->second, *p.dailyWalkMeters);
  }
  // None tells the listener in build() that there is nothing to set.
  if (!any) return std::nullopt;
  next.hasFetched = true;
  next.dayKey = todayKey;
  return next;
}

KittenDailyWalkState KittenDailyWalkNotifier::build() {
  ref().onDispose([this] { timer_.cancel(); });
  ref().listen(sessionProvider, [this](const SessionState*, const SessionState& s) {
    // Signed in but offline matches neither branch, so the known walks and the timer stay; only
    // signing out clears them.
    if (onlineSignedIn(s)) {
      refresh().detach();
      scheduleNext();
    } else if (!s.loggedIn()) {
      timer_.cancel();
      setState(KittenDailyWalkState{});
    }
  });
  ref().listen(kittenTrackingProvider, [this](const KittenTrackingState* prev, const KittenTrackingState& next) {
    // Only the change from unavailable to available fetches, so ordinary tracking updates do not
    // each cause a request. The merge below runs on every update.
    if (petsAvailable(next) && (!prev || !petsAvailable(*prev))) {
      refresh().detach();
      scheduleNext();
    }
    if (auto merged = kittenDailyWalkMergedWithPets(state(), next.pets, kittenLocalDayKey())) setState(*merged);
  });
  // The listeners react to changes, so a session that is already online needs its own start. It is
  // posted because refresh() works on the state that build() has yet to return, and the lifetime
  // check covers a notifier that is gone by then.
  if (onlineSignedIn(ref().read(sessionProvider)))
    platform::postToMain([this, life = lifetime()] {
      if (life.expired()) return;
      refresh().detach();
      scheduleNext();
    });
  return {};
}

platform::Task<void> KittenDailyWalkNotifier::refresh() {
  return flight_.run([this] { return fetch(); });
}

platform::Task<void> KittenDailyWalkNotifier::fetch() {
  const auto& session = ref().read(sessionProvider);
  if (!session.loggedIn() || session.offline) co_return;
  auto& tracking = platform::state::notifierOf(ref().container(), kittenTrackingProvider);
  co_await platform::guarded(*this, tracking.ensureLoaded());
  // Access is read after the wait, since loading the pets can change it.
  if (!ref().read(kittenTrackingProvider).hasAccess) co_return;
  auto api = ref().read(apiClientInputProvider);
  if (!api) co_return;
  {
    KittenDailyWalkState busy = state();
    // Loading shows only until the first figures arrive; later polls keep the known values without
    // a loading state.
    busy.loading = !busy.hasFetched;
    setState(busy);
  }
  try {
    auto call = getDailyWalk(*api, kittenLocalOffsetMinutes(platform::clock().wallNow()));
    const auto res = co_await platform::guarded(*this, std::move(call));
    // This replaces the whole map, including figures merged from pet records. kittenWalkMetersFor
    // still compares with the pet's own walk, so a larger one is not lost to its callers.
    setState(kittenDailyWalkFromResponse(res.data));
  } catch (const platform::OwnerGone&) {
    // The handler below uses this notifier's state, so it must not run once the owner is gone.
    throw;
  } catch (const std::exception&) {
    // Silent: the last known walks stay and the next poll retries.
    KittenDailyWalkState after = state();
    after.loading = false;
    setState(after);
  }
}

void KittenDailyWalkNotifier::scheduleNext() {
  // Cancelling first keeps a single timer when several triggers schedule in turn. The interval is
  // fixed when armed: at 20:55 the next poll comes at 21:05, and the one after that an hour later.
  timer_.cancel();
  timer_ = platform::Timer::once(kittenDailyWalkRefreshInterval(), [this] { poll().detach(); });
}

platform::Task<void> KittenDailyWalkNotifier::poll() {
  co_await platform::guarded(*this, refresh());
  // Armed only after the refresh has ended, so a slow request delays the next poll instead of
  // overlapping it. Offline, the fetch returns at once and polling goes on.
  scheduleNext();
}

const platform::state::NotifierProvider<KittenDailyWalkNotifier> kittenDailyWalkProvider(
    {.name = "kittenDailyWalk", .scope = platform::state::Scope::session});

platform::Task<void> refreshKittenDailyWalk(platform::state::ProviderContainer& container) {
  auto& walk = platform::state::notifierOf(container, kittenDailyWalkProvider);
  auto& tracking = platform::state::notifierOf(container, kittenTrackingProvider);
  co_await platform::guarded(walk, tracking.ensureLoaded());
  co_await platform::guarded(walk, walk.refresh());
}

}  // namespace vantrel
