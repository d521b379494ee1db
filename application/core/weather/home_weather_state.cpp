#include "application/core/weather/home_weather_state.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "application/core/weather/weather_daytime.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;

std::optional<double> number(const nlohmann::json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

int intOr0(const nlohmann::json& obj, const char* key) {
  const auto v = number(obj, key);
  return v ? static_cast<int>(*v) : 0;
}

std::optional<bool> flag(const nlohmann::json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<Timestamp> timeAt(const nlohmann::json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return parseIsoTimeInRange(it->get<std::string>());
}

Timestamp hourStartOf(Timestamp t) {
  const auto c = localClockOf(t);
  const auto whole = std::chrono::floor<std::chrono::seconds>(t);
  return whole - std::chrono::minutes(c.minute) - std::chrono::seconds(c.second);
}

}  // namespace

WeatherSource weatherSourceFrom(const nlohmann::json& value) {
  return value.is_string() && value.get<std::string>() == "openweathermap" ? WeatherSource::openweathermap
                                                                           : WeatherSource::openmeteo;
}

const char* weatherSourceName(WeatherSource s) {
  return s == WeatherSource::openweathermap ? "openweathermap" : "openmeteo";
}

HomeWeatherState HomeWeatherState::unavailable() {
  HomeWeatherState s;
  s.locationUnavailable = true;
  return s;
}

std::optional<Timestamp> localMidnightOf(const std::string& dateText) {
  const auto parsed = parseIsoTimeInRange(dateText);
  if (!parsed) return std::nullopt;
  // The calendar date as written (a bare date reads as local midnight already; a time with a
  // zone keeps its own calendar day).
  int y = 0, m = 0, d = 0;
  if (std::sscanf(dateText.c_str(), "%d-%d-%d", &y, &m, &d) != 3) {
    const auto c = localClockOf(*parsed);
    y = c.year, m = c.month, d = c.day;
  }
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_isdst = -1;
  const std::time_t s = std::mktime(&tm);
  if (s == static_cast<std::time_t>(-1)) return std::nullopt;
  return Timestamp(std::chrono::seconds(s));
}

std::vector<HomeWeatherHourlyPoint> parseWeatherSteps(const nlohmann::json& list) {
  std::vector<HomeWeatherHourlyPoint> out;
  if (!list.is_array()) return out;
  for (const auto& e : list) {
    if (!e.is_object()) continue;
    const auto time = timeAt(e, "time");
    const auto t = number(e, "temperatureF");
    const auto f = number(e, "feelsLikeF");
    if (!time || !t || !f) continue;
    out.push_back({*time, *t, *f, intOr0(e, "weatherCode"), flag(e, "isDay")});
  }
  return out;
}

std::vector<HomeWeatherDailyPoint> parseWeatherDays(const nlohmann::json& list, std::size_t maxDays) {
  std::vector<HomeWeatherDailyPoint> out;
  if (!list.is_array()) return out;
  for (const auto& e : list) {
    if (maxDays && out.size() >= maxDays) break;
    if (!e.is_object()) continue;
    const auto dateIt = e.find("date");
    const auto date = dateIt != e.end() && dateIt->is_string() ? localMidnightOf(dateIt->get<std::string>()) : std::nullopt;
    const auto high = number(e, "highF");
    const auto low = number(e, "lowF");
    if (!date || !high || !low) continue;
    HomeWeatherDailyPoint p{*date, intOr0(e, "weatherCode"), *high, *low, std::nullopt};
    if (const auto pp = number(e, "precipitationProbability")) p.precipitationProbability = static_cast<int>(*pp);
    out.push_back(p);
  }
  return out;
}

std::optional<HomeWeatherState> parseServerForecast(const nlohmann::json& body, Timestamp now) {
  if (!body.is_object()) return std::nullopt;
  const auto snapIt = body.find("snapshot");
  if (snapIt == body.end() || !snapIt->is_object()) return std::nullopt;
  const auto& snap = *snapIt;
  const auto t = number(snap, "temperatureF");
  const auto f = number(snap, "feelsLikeF");
  if (!t || !f) return std::nullopt;
  HomeWeatherSnapshot s;
  s.temperatureF = *t;
  s.feelsLikeF = *f;
  s.weatherCode = intOr0(snap, "weatherCode");
  s.humidity = number(snap, "humidity").value_or(0);
  s.windSpeed = number(snap, "windSpeed").value_or(0);
  s.pressure = number(snap, "pressure").value_or(0);
  s.fetchedAt = timeAt(snap, "fetchedAt").value_or(now);
  s.isDay = flag(snap, "isDay");
  HomeWeatherState out;
  out.snapshot = s;
  out.source = weatherSourceFrom(body.value("source", nlohmann::json()));
  out.manualRefreshAllowedAt = timeAt(body, "manualRefreshAllowedAt");
  out.hourlyRestOfToday = parseWeatherSteps(body.value("hourlyRestOfToday", nlohmann::json()));
  out.hourlyNext24 = parseWeatherSteps(body.value("hourlyNext24", nlohmann::json()));
  out.dailyForecast = parseWeatherDays(body.value("dailyForecast", nlohmann::json()), 7);
  out.quarterHourly = parseWeatherSteps(body.value("quarterHourly", nlohmann::json()));
  return out;
}

std::chrono::seconds pollIntervalForAt(Timestamp t) {
  const int hour = localClockOf(t).hour;
  if (hour >= 6 && hour <= 21) return 600s;
  if (hour >= 22) return 1800s;
  return 3600s;
}

std::string pollSlotKey(Timestamp t) {
  const auto c = localClockOf(t);
  const auto interval = pollIntervalForAt(t);
  char buf[48];
  if (interval == 3600s) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d", c.year, c.month, c.day, c.hour);
  } else {
    const int minute = interval == 600s ? c.minute / 10 * 10 : (c.minute >= 30 ? 30 : 0);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d-%02d", c.year, c.month, c.day, c.hour, minute);
  }
  return buf;
}

std::chrono::milliseconds timeUntilNextPollSlot(Timestamp now) {
  const auto interval = pollIntervalForAt(now);
  const auto c = localClockOf(now);
  const Timestamp hourStart = hourStartOf(now);
  Timestamp next;
  if (interval == 3600s) {
    next = hourStart + 1h;
    if (next <= now) next += 1h;
  } else if (interval == 1800s) {
    next = c.minute < 30 ? hourStart + 30min : hourStart + 1h;
  } else {
    const int m = (c.minute / 10 + 1) * 10;
    next = m >= 60 ? hourStart + 1h : hourStart + std::chrono::minutes(m);
  }
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
  if (wait < 1ms) return std::chrono::duration_cast<std::chrono::milliseconds>(interval);
  return wait;
}

bool isFetchStale(Timestamp fetchedAt, Timestamp now) { return pollSlotKey(fetchedAt) != pollSlotKey(now); }

bool weatherCoordsChanged(double lat1, double lon1, double lat2, double lon2) {
  return std::abs(lat1 - lat2) > 0.05 || std::abs(lon1 - lon2) > 0.05;
}

}  // namespace vantrel
