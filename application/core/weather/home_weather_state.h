#pragma once
// The home weather as published: current conditions, hourly, daily and 15-minute steps of one
// place, read from the server's `/api/weather/forecast` answer; and the wall-clock poll schedule
// (dense by day, sparse at night) that decides when a fetch is stale.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

enum class WeatherSource { openmeteo, openweathermap };
WeatherSource weatherSourceFrom(const nlohmann::json& value);
const char* weatherSourceName(WeatherSource s);

struct HomeWeatherSnapshot {
  double temperatureF = 0;
  double feelsLikeF = 0;
  int weatherCode = 0;
  std::optional<std::string> city;         // resolved by the client, never the forecast's
  std::optional<std::string> countryCode;  // upper case
  double humidity = 0;
  double windSpeed = 0;
  double pressure = 0;
  Timestamp fetchedAt{};
  std::optional<bool> isDay;
  bool operator==(const HomeWeatherSnapshot&) const = default;
};

// One hourly or 15-minute step.
struct HomeWeatherHourlyPoint {
  Timestamp time{};
  double temperatureF = 0;
  double feelsLikeF = 0;
  int weatherCode = 0;
  std::optional<bool> isDay;
  bool operator==(const HomeWeatherHourlyPoint&) const = default;
};
using HomeWeatherQuarterHourPoint = HomeWeatherHourlyPoint;

struct HomeWeatherDailyPoint {
  Timestamp date{};  // local midnight of the calendar date
  int weatherCode = 0;
  double highF = 0;
  double lowF = 0;
  std::optional<int> precipitationProbability;
  bool operator==(const HomeWeatherDailyPoint&) const = default;
};

struct HomeWeatherState {
  std::optional<HomeWeatherSnapshot> snapshot;
  std::vector<HomeWeatherHourlyPoint> hourlyRestOfToday;
  std::vector<HomeWeatherHourlyPoint> hourlyNext24;
  std::vector<HomeWeatherDailyPoint> dailyForecast;  // at most 7 from the server
  std::vector<HomeWeatherQuarterHourPoint> quarterHourly;
  WeatherSource source = WeatherSource::openmeteo;
  std::optional<Timestamp> manualRefreshAllowedAt;
  bool locationUnavailable = false;

  static HomeWeatherState unavailable();
  // A snapshot that is not the location-unavailable state: something to show.
  bool usable() const { return snapshot.has_value() && !locationUnavailable; }
  bool operator==(const HomeWeatherState&) const = default;
};

// The server's forecast answer; none without a snapshot carrying both temperatures. `now` stands
// in for a missing or unreadable `fetchedAt`.
std::optional<HomeWeatherState> parseServerForecast(const nlohmann::json& body, Timestamp now);

// The list readers shared with the cache: entries that are not objects or lack a readable time
// and both temperatures (days: date, high and low) are skipped; `maxDays` 0 reads every day.
std::vector<HomeWeatherHourlyPoint> parseWeatherSteps(const nlohmann::json& list);
std::vector<HomeWeatherDailyPoint> parseWeatherDays(const nlohmann::json& list, std::size_t maxDays);
// A date text's calendar day as local midnight.
std::optional<Timestamp> localMidnightOf(const std::string& dateText);

// Poll schedule by local wall-clock time: 600 s from 06:00 to 21:59, 1800 s at 22 and 23 h,
// 3600 s from 00:00 to 05:59.
std::chrono::seconds pollIntervalForAt(Timestamp t);
// The slot that holds `t`: date and hour, plus the minute rounded down to 10 (600 s) or to 0/30
// (1800 s); the hour alone for 3600 s.
std::string pollSlotKey(Timestamp t);
// From `now` to the next slot boundary; the interval itself when that is under 1 ms away.
std::chrono::milliseconds timeUntilNextPollSlot(Timestamp now);
bool isFetchStale(Timestamp fetchedAt, Timestamp now);

// The place moved: latitudes or longitudes more than 0.05 degrees apart.
bool weatherCoordsChanged(double lat1, double lon1, double lat2, double lon2);

}  // namespace vantrel
