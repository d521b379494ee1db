/*
 * Loads the home screen's weather, publishes it, caches it and hands it to the Orlaine sync. The
 * first build answers from the cache while that is fresh, and otherwise loads; later refreshes
 * come from a timer, a return to the foreground, a changed location or a direct call. Each load
 * settles a position (the chosen place, the device or an approximate one by IP), asks the server
 * for the forecast and looks up a city and country code where needed. The position and its labels
 * live in memory_, which all these steps share, so whatever moves the position must also clear or
 * replace the labels. Failed loads become an unavailable state instead of an exception.
 */
#include "application/core/weather/home_weather_notifier.h"

#include <glib.h>

#include <charconv>

#include <nlohmann/json.hpp>

#include "application/core/chat/composer/geoclue_location.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/pets/device_location.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_client.h"
#include "application/core/weather/orlaine_weather_sync.h"
#include "application/core/weather/weather_cache.h"
#include "application/core/weather/weather_daytime.h"
#include "application/core/weather/weather_location_prefs.h"
#include "application/core/weather/weather_places.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/delay.h"
#include "platform/async/guarded.h"
#include "platform/async/with_timeout.h"
#include "platform/http/client.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;
constexpr const char* kUserAgent = "Vantrel/1.0 (home weather)";

// Sent as the "_t" value of a lookup, so repeated requests for one position differ in their URL.
std::string epochMsText() {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count());
}

// Answers that often pass by themselves: too many requests, or a gateway or service briefly down.
// A failure without a status is not retried.
bool retryableStatus(const platform::http::RequestFailure& f) {
  const auto s = f.status();
  return s && (*s == 429 || *s == 502 || *s == 503 || *s == 504);
}

// The shortest text that reads back as the same number ("47.4979").
std::string coordText(double v) {
  // The shortest form of a double takes at most 24 characters, so 32 are enough and the result
  // needs no error check.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

HomeWeatherNotifier::HomeWeatherNotifier() = default;

const HomeWeatherState* HomeWeatherNotifier::shown() const {
  // None during a first load that finished without waiting: nothing published yet.
  const auto* current = stateOrNull();
  return current ? current->valueOrNull() : nullptr;
}
HomeWeatherNotifier::~HomeWeatherNotifier() { poll_.cancel(); }

// Created on first use and then kept for the outside lookups; the forecast itself goes through the
// app's own API client.
platform::http::Client& HomeWeatherNotifier::client() {
  if (!client_)
    client_ = std::make_unique<platform::http::Client>(platform::http::ClientOptions{
        .connectTimeout = 8s, .receiveTimeout = 12s, .headers = {{"User-Agent", kUserAgent}}});
  return *client_;
}

platform::Task<HomeWeatherState> HomeWeatherNotifier::build() {
  ref().onDispose([this] { poll_.cancel(); });
  scheduleNextRefresh();
  ref().listen(appInForegroundInputProvider, [this](const bool*, const bool& foreground) {
    if (foreground) maybeRefreshIfStale();
  });
  ref().listen(weatherLocationProvider, [this](const WeatherLocationSelection* prev, const WeatherLocationSelection&) {
    // The first notification has no previous value and is skipped, since initialLoad already reads
    // the selection. A real change forces the load, so a position and labels remembered for the
    // former place are not reused.
    if (prev) refresh(true).detach();
  });
  auto first = initialLoad();
  co_return co_await std::move(first);
}

// A one-shot timer that arms itself again, so each wait is computed from the current time and does
// not drift from the slots. The refresh is detached, so a slow load does not delay the next slot.
// Cancelling first keeps a single timer running.
void HomeWeatherNotifier::scheduleNextRefresh() {
  poll_.cancel();
  poll_ = platform::Timer::once(timeUntilNextPollSlot(weatherNow()), [this] {
    refresh(false).detach();
    scheduleNextRefresh();
  });
}

void HomeWeatherNotifier::handOn(const HomeWeatherState& state) {
  if (!state.usable()) return;
  syncHomeWeatherForOrlaine(ref().container(), state).detach();
}

platform::Task<void> HomeWeatherNotifier::persist(HomeWeatherState state) {
  // The cache entry ties the weather to its coordinates, so without both there is nothing to save.
  if (!state.snapshot || !memory_.lat || !memory_.lon) co_return;
  auto save = saveWeatherCache(memory_.city, memory_.countryCode, std::move(state), memory_.accuracyM, *memory_.lat,
                               *memory_.lon);
  co_await platform::guarded(*this, std::move(save));
}

platform::Task<HomeWeatherState> HomeWeatherNotifier::initialLoad() {
  const auto cache = loadWeatherCache();
  if (cache) {
    // Restored even when the cached weather is too old, so the load below can reuse the position
    // and labels.
    memory_ = {cache->lat, cache->lon, cache->accuracyM, cache->city, cache->countryCode};
    if (cache->state.usable()) handOn(cache->state);
    if (!isFetchStale(cache->fetchedAt, weatherNow())) co_return cache->state;
  }
  // Only a missing cache forces a new position and new labels; a stale one merely needs a new
  // forecast.
  auto loading = runLoad(false, false, !cache.has_value());
  HomeWeatherState next = co_await platform::guarded(*this, std::move(loading));
  // 15-minute steps shown meanwhile stay.
  if (const auto* shown = this->shown();
      shown && !shown->quarterHourly.empty() && next.quarterHourly.empty() && next.snapshot) {
    next.quarterHourly = shown->quarterHourly;
    if (shown->source == WeatherSource::openweathermap) next.source = WeatherSource::openweathermap;
  }
  // A load without a snapshot is not saved, so the last good cache stays on disk.
  if (next.snapshot) {
    auto saving = persist(next);
    co_await std::move(saving);
    handOn(next);
  }
  co_return next;
}

// Runs one refresh at a time. A call during a running one returns at once, and only its wish for
// 15-minute steps is remembered for a follow-up run.
platform::Task<void> HomeWeatherNotifier::refresh(bool force, bool include15min, bool manual) {
  if (refreshing_) {
    if (include15min) pendingQuarterHour_ = true;
    co_return;
  }
  refreshing_ = true;
  std::optional<HomeWeatherState> previous;
  // Copied, not kept as a pointer, because the state may be replaced while the load is awaited.
  if (const auto* current = shown()) previous = *current;
  try {
    auto loading = runLoad(include15min, manual, force);
    HomeWeatherState next = co_await platform::guarded(*this, std::move(loading));
    // A plain load does not ask for the 15-minute steps, so those already shown are carried over,
    // but only onto weather from the same kind of source.
    if (!include15min && previous && next.quarterHourly.empty() && !previous->quarterHourly.empty() &&
        next.source == WeatherSource::openweathermap)
      next.quarterHourly = previous->quarterHourly;
    if (next.snapshot) {
      // Published before saving, so the screen does not wait for the disk and a failed save still
      // leaves the new weather shown.
      setData(next);
      auto saving = persist(next);
      co_await std::move(saving);
      handOn(next);
    } else if (!previous || !previous->snapshot) {
      setData(next);
    } else {
      setData(*previous);  // the last good weather stays
    }
  } catch (const platform::OwnerGone&) {
    // The notifier is gone, so none of its members may be touched; rethrowing skips the lines
    // after the try block.
    throw;
  } catch (const std::exception& e) {
    g_debug("home weather refresh failed: %s", e.what());
  }
  // Reached after an ordinary failure too. It must be cleared before the follow-up starts, or that
  // refresh would see one running and return.
  refreshing_ = false;
  if (pendingQuarterHour_) {
    pendingQuarterHour_ = false;
    refresh(false, true).detach();
  }
}

// While another refresh runs this returns before the steps arrive; the follow-up run brings them.
platform::Task<void> HomeWeatherNotifier::ensureQuarterHourlyForecast() {
  if (const auto* current = shown(); current && !current->quarterHourly.empty()) co_return;
  auto r = refresh(false, true);
  co_await std::move(r);
}

void HomeWeatherNotifier::maybeRefreshIfStale() {
  const auto* current = shown();
  // Without a snapshot there is no fetch time to compare, so the next poll slot has to do the
  // loading.
  if (!current || !current->snapshot || refreshing_) return;
  if (isFetchStale(current->snapshot->fetchedAt, weatherNow())) refresh(false).detach();
}

// Turns every standard exception except OwnerGone into the unavailable state, so callers test for
// a snapshot instead of catching. The lambda is a coroutine whose captures live in the closure
// object, so loads_ must keep that object until the load ends.
platform::Task<HomeWeatherState> HomeWeatherNotifier::runLoad(bool include15min, bool manual, bool force) {
  auto run = loads_.run([this, include15min, manual, force]() -> platform::Task<HomeWeatherState> {
    try {
      auto l = load(include15min, manual, force);
      co_return co_await std::move(l);
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      g_debug("home weather load failed: %s", e.what());
      co_return HomeWeatherState::unavailable();
    }
  });
  co_return co_await std::move(run);
}

// True means memory_ holds a usable latitude and longitude, which load() then dereferences
// unchecked.
platform::Task<bool> HomeWeatherNotifier::locate(bool force) {
  const bool hadPosition = memory_.lat && memory_.lon;
  if (!isUbuntuTouchSession()) {
    if (hadPosition && !force) co_return true;
    // The desktop never uses the device position: an approximate one from the IP service.
    auto ask = outsideGet(kWeatherIpGeolocationUrlKey, "/json/", {}, 4s);
    const auto answer = co_await platform::guarded(*this, std::move(ask));
    const auto pos = approxPositionFromIpAnswer(answer);
    if (!pos) co_return false;
    // The remembered names belong to the old position; clearing them makes load() look them up
    // again.
    if (hadPosition && weatherCoordsChanged(*memory_.lat, *memory_.lon, pos->lat, pos->lon)) {
      memory_.city.reset();
      memory_.countryCode.reset();
    }
    memory_.lat = pos->lat;
    memory_.lon = pos->lon;
    // A rough figure for a position by IP: within the 8000 m that load() accepts for showing a
    // city name.
    memory_.accuracyM = 5000;
    co_return true;
  }
  // A fix of 120 m is reused, while one of 400 m, or of 0 for unknown accuracy, is asked for
  // again.
  const bool needsNew = force || !hadPosition || memory_.accuracyM <= 0 || memory_.accuracyM > 150;
  if (!needsNew) co_return true;
  auto source = ref().read(deviceLocationSourceProvider);
  if (!source) co_return false;
  PositionFix fix;
  bool fixed = false;
  try {
    // A high-accuracy fix may take 20 s; a failed one is tried once more with the normal limit.
    auto first = platform::withTimeout(source->currentFix(), 20s, "Weather position");
    fix = co_await platform::guarded(*this, std::move(first));
    fixed = true;
  } catch (const GeoClueDenied&) {
    // A refusal is final, so there is no second attempt.
    co_return false;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
  }
  // The second attempt stands outside the handlers because co_await is not allowed inside one. If
  // it fails too, the exception reaches runLoad and memory_ keeps the earlier position.
  if (!fixed) {
    auto second = platform::withTimeout(source->currentFix(), 12s, "Weather position");
    fix = co_await platform::guarded(*this, std::move(second));
  }
  if (hadPosition && weatherCoordsChanged(*memory_.lat, *memory_.lon, fix.lat, fix.lng)) {
    memory_.city.reset();
    memory_.countryCode.reset();
  }
  memory_.lat = fix.lat;
  memory_.lon = fix.lng;
  memory_.accuracyM = fix.accuracy;
  co_return true;
}

platform::Task<HomeWeatherState> HomeWeatherNotifier::load(bool include15min, bool manual, bool force) {
  const WeatherLocationSelection selection = ref().read(weatherLocationProvider);
  const bool manualPlace = selection.usesManualPlace();
  if (manualPlace) {
    memory_.lat = selection.lat;
    memory_.lon = selection.lon;
    // Above the 150 m limit in locate(), so a later switch back to the device position on Ubuntu
    // Touch takes a new fix instead of reusing the chosen place.
    memory_.accuracyM = 1000;
    memory_.city = selection.city;
    memory_.countryCode = selection.country;
  } else {
    auto located = locate(force);
    if (!co_await std::move(located)) co_return HomeWeatherState::unavailable();
  }
  // A position by IP at 5000 m may show a city name; a fix of 12000 m may not, since the name
  // could be that of a neighbouring town. A chosen place always may.
  const bool labelAllowed = manualPlace || (memory_.accuracyM > 0 && memory_.accuracyM <= 8000);
  const double lat = *memory_.lat, lon = *memory_.lon;

  auto forecast = fetchForecast(lat, lon, include15min, manual);
  std::optional<platform::Task<std::optional<std::string>>> cityLookup;
  // Looked up only when no name is remembered or the load is forced; a chosen place brings its
  // own.
  if (!manualPlace && labelAllowed && (!memory_.city || force)) cityLookup = resolveCity();
  std::optional<platform::Task<std::optional<std::string>>> codeLookup;
  if (!manualPlace && (!memory_.countryCode || force)) codeLookup = resolveCountryCode();

  // A failed forecast ends the load here, whereas a failed lookup request only yields no name.
  const nlohmann::json body = co_await platform::guarded(*this, std::move(forecast));
  std::optional<std::string> city = manualPlace ? selection.city : (labelAllowed ? memory_.city : std::nullopt);
  if (cityLookup) {
    auto resolved = co_await platform::guarded(*this, std::move(*cityLookup));
    // An empty answer keeps the name already remembered.
    if (nonEmpty(resolved)) city = memory_.city = resolved;
  }
  std::optional<std::string> code = manualPlace ? selection.country : memory_.countryCode;
  if (codeLookup) {
    auto resolved = co_await platform::guarded(*this, std::move(*codeLookup));
    if (nonEmpty(resolved)) code = memory_.countryCode = resolved;
  }
  auto parsed = parseServerForecast(body, weatherNow());
  if (!parsed) co_return HomeWeatherState::unavailable();
  // Only the city depends on accuracy; the country code is kept even for a rough position.
  parsed->snapshot->city = labelAllowed ? city : std::nullopt;
  parsed->snapshot->countryCode = code;
  parsed->locationUnavailable = false;
  co_return *parsed;
}

platform::Task<nlohmann::json> HomeWeatherNotifier::fetchForecast(double lat, double lon, bool include15min, bool manual) {
  auto api = requireApi(ref());
  std::vector<std::pair<std::string, std::string>> query{{"lat", coordText(lat)}, {"lon", coordText(lon)}};
  if (include15min) query.emplace_back("include15min", "true");
  if (manual) query.emplace_back("manual", "true");
  // At most two attempts: a 503 on the first waits 800 ms and asks again, and any failure of the
  // second is thrown. Other errors, such as a 404, are thrown at once.
  for (int attempt = 1;; ++attempt) {
    try {
      auto call = apiGet(*api, kWeatherForecastPath, query);
      auto res = co_await platform::guarded(*this, std::move(call));
      co_return std::move(res.data);
    } catch (const platform::http::RequestFailure& f) {
      if (attempt > 1 || !retryableStatus(f)) throw;
    }
    // Placed after the handler, since co_await cannot stand inside one.
    co_await platform::guarded(*this, platform::delay(800ms));
  }
}

platform::Task<nlohmann::json> HomeWeatherNotifier::outsideGet(std::string baseKey, std::string path,
                                                               std::vector<std::pair<std::string, std::string>> query,
                                                               std::chrono::milliseconds limit) {
  const auto base = platform::prefs::Preferences::instance().getString(baseKey);
  // Without a configured address no request is made, and the null JSON reads as an answer that
  // names nothing.
  if (!base || base->empty()) co_return nlohmann::json();
  platform::http::RequestOptions o;
  o.query = std::move(query);
  // A limit of zero sets no total timeout, leaving the client's connect and receive limits.
  if (limit.count() > 0) o.totalTimeout = limit;
  auto call = client().get(*base + path, std::move(o));
  auto res = co_await platform::guarded(*this, std::move(call));
  co_return std::move(res.data);
}

// Asks one service after another and stops at the first name: Open-Meteo, then Nominatim at zoom
// 13, then at the coarser zoom 10. That makes up to three requests in a row.
platform::Task<std::optional<std::string>> HomeWeatherNotifier::resolveCity() {
  auto openMeteo = reverseLookup(kWeatherGeocodingUrlKey, "");
  if (auto name = pickBestPlace(co_await std::move(openMeteo)); nonEmpty(name)) co_return name;
  for (const char* zoom : {"13", "10"}) {
    auto nominatim = reverseLookup(kWeatherNominatimUrlKey, zoom);
    if (auto name = pickNominatimLabel(co_await std::move(nominatim)); nonEmpty(name)) co_return name;
  }
  co_return std::nullopt;
}

platform::Task<std::optional<std::string>> HomeWeatherNotifier::resolveCountryCode() {
  auto openMeteo = reverseLookup(kWeatherGeocodingUrlKey, "");
  if (auto code = pickCountryCode(co_await std::move(openMeteo))) co_return code;
  // Zoom 3 is Nominatim's country level, enough for a code.
  auto nominatim = reverseLookup(kWeatherNominatimUrlKey, "3");
  co_return pickNominatimCountryCode(co_await std::move(nominatim));
}

platform::Task<nlohmann::json> HomeWeatherNotifier::reverseLookup(std::string baseKey, std::string zoom) {
  const std::string lang = ref().read(appLocaleProvider);
  const std::string lat = coordText(*memory_.lat), lon = coordText(*memory_.lon);
  // Open-Meteo's form without a zoom, Nominatim's with one; a failed lookup names nothing.
  std::vector<std::pair<std::string, std::string>> query =
      zoom.empty() ? std::vector<std::pair<std::string, std::string>>{{"latitude", lat}, {"longitude", lon},
                                                                     {"language", lang}, {"count", "5"},
                                                                     {"format", "json"}, {"_t", epochMsText()}}
                   : std::vector<std::pair<std::string, std::string>>{{"lat", lat}, {"lon", lon}, {"format", "json"},
                                                                     {"zoom", zoom}, {"addressdetails", "1"},
                                                                     {"accept-language", lang}};
  try {
    auto call = outsideGet(std::move(baseKey), zoom.empty() ? "/v1/reverse" : "/reverse", std::move(query));
    // Awaited inside the try, so that a failed request is caught here; returning the task
    // unawaited would let its exception escape to the caller.
    co_return co_await std::move(call);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
  }
  co_return nlohmann::json();
}

const platform::state::AsyncNotifierProvider<HomeWeatherNotifier> homeWeatherProvider(
    {.name = "homeWeatherProvider", .scope = platform::state::Scope::session});

}  // namespace vantrel
