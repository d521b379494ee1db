#include "application/core/weather/weather_cache.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "application/core/weather/weather_daytime.h"
#include "platform/json/bounded_json.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

using ojson = nlohmann::ordered_json;

ojson optText(const std::optional<std::string>& s) { return s ? ojson(*s) : ojson(nullptr); }

ojson encodeStep(const HomeWeatherHourlyPoint& p, bool withDayFlag) {
  ojson o;
  o["time"] = formatIsoTime(p.time);
  o["temperatureF"] = p.temperatureF;
  o["feelsLikeF"] = p.feelsLikeF;
  o["weatherCode"] = p.weatherCode;
  if (withDayFlag && p.isDay) o["isDay"] = *p.isDay;
  return o;
}

// Local midnight without a zone, as the reader takes it back.
std::string localDateTimeText(Timestamp t) {
  const auto c = localClockOf(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

ojson encodeState(const HomeWeatherState& s) {
  ojson o;
  o["source"] = weatherSourceName(s.source);
  o["manualRefreshAllowedAt"] = s.manualRefreshAllowedAt ? ojson(formatIsoTime(*s.manualRefreshAllowedAt)) : ojson(nullptr);
  const auto& n = *s.snapshot;
  ojson snap;
  snap["temperatureF"] = n.temperatureF;
  snap["feelsLikeF"] = n.feelsLikeF;
  snap["weatherCode"] = n.weatherCode;
  snap["city"] = optText(n.city);
  snap["countryCode"] = optText(n.countryCode);
  snap["humidity"] = n.humidity;
  snap["windSpeed"] = n.windSpeed;
  snap["pressure"] = n.pressure;
  snap["fetchedAt"] = formatIsoTime(n.fetchedAt);
  if (n.isDay) snap["isDay"] = *n.isDay;
  o["snapshot"] = std::move(snap);
  for (const auto* key : {"hourlyRestOfToday", "hourlyNext24"}) {
    const auto& list = std::string(key) == "hourlyNext24" ? s.hourlyNext24 : s.hourlyRestOfToday;
    ojson a = ojson::array();
    for (const auto& p : list) a.push_back(encodeStep(p, true));
    o[key] = std::move(a);
  }
  ojson days = ojson::array();
  for (const auto& d : s.dailyForecast) {
    ojson day;
    day["date"] = localDateTimeText(d.date);
    day["weatherCode"] = d.weatherCode;
    day["highF"] = d.highF;
    day["lowF"] = d.lowF;
    day["precipitationProbability"] = d.precipitationProbability ? ojson(*d.precipitationProbability) : ojson(nullptr);
    days.push_back(std::move(day));
  }
  o["dailyForecast"] = std::move(days);
  ojson quarter = ojson::array();
  for (const auto& p : s.quarterHourly) quarter.push_back(encodeStep(p, false));
  o["quarterHourly"] = std::move(quarter);
  return o;
}

// Wrong types where a text is expected fail the whole read.
std::optional<std::string> strictOptText(const nlohmann::json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(key);
  return it->get<std::string>();
}

double strictNumberOr0(const nlohmann::json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return 0;
  if (!it->is_number()) throw std::invalid_argument(key);
  return it->get<double>();
}

std::optional<Timestamp> timeText(const nlohmann::json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return parseIsoTimeInRange(it->get<std::string>());
}

}  // namespace

std::optional<std::string> encodeWeatherCache(const std::optional<std::string>& city,
                                              const std::optional<std::string>& countryCode,
                                              const HomeWeatherState& state, double accuracyM, double lat, double lon) {
  if (!state.snapshot) return std::nullopt;
  ojson o;
  o["fetchedAt"] = formatIsoTime(state.snapshot->fetchedAt);
  o["lat"] = lat;
  o["lon"] = lon;
  o["accuracyM"] = accuracyM;
  if (city) o["city"] = *city;
  if (countryCode) o["countryCode"] = *countryCode;
  o["state"] = encodeState(state);
  return o.dump();
}

std::optional<WeatherCacheEntry> decodeWeatherCache(const std::string& text) {
  if (text.empty()) return std::nullopt;
  try {
    const auto root = platform::json::parseOrThrow(text);
    if (!root.is_object()) return std::nullopt;
    const auto fetchedAt = timeText(root, "fetchedAt");
    if (!fetchedAt || !root.contains("lat") || !root["lat"].is_number() || !root.contains("lon") ||
        !root["lon"].is_number())
      return std::nullopt;
    const auto stateIt = root.find("state");
    if (stateIt == root.end() || !stateIt->is_object()) return std::nullopt;
    const auto& st = *stateIt;
    const auto snapIt = st.find("snapshot");
    if (snapIt == st.end() || !snapIt->is_object()) return std::nullopt;
    const auto& sn = *snapIt;
    const auto snapAt = timeText(sn, "fetchedAt");
    if (!snapAt || !sn.contains("temperatureF") || !sn["temperatureF"].is_number() || !sn.contains("feelsLikeF") ||
        !sn["feelsLikeF"].is_number())
      return std::nullopt;
    HomeWeatherSnapshot snap;
    snap.temperatureF = sn["temperatureF"].get<double>();
    snap.feelsLikeF = sn["feelsLikeF"].get<double>();
    snap.weatherCode = static_cast<int>(strictNumberOr0(sn, "weatherCode"));
    snap.humidity = strictNumberOr0(sn, "humidity");
    snap.windSpeed = strictNumberOr0(sn, "windSpeed");
    snap.pressure = strictNumberOr0(sn, "pressure");
    snap.city = strictOptText(sn, "city");
    snap.countryCode = strictOptText(sn, "countryCode");
    if (const auto it = sn.find("isDay"); it != sn.end() && !it->is_null()) {
      if (!it->is_boolean()) return std::nullopt;
      snap.isDay = it->get<bool>();
    }
    snap.fetchedAt = *snapAt;
    WeatherCacheEntry e;
    e.fetchedAt = *fetchedAt;
    e.lat = root["lat"].get<double>();
    e.lon = root["lon"].get<double>();
    e.accuracyM = strictNumberOr0(root, "accuracyM");
    e.city = strictOptText(root, "city");
    e.countryCode = strictOptText(root, "countryCode");
    e.state.snapshot = snap;
    e.state.source = weatherSourceFrom(st.value("source", nlohmann::json()));
    e.state.manualRefreshAllowedAt = timeText(st, "manualRefreshAllowedAt");
    e.state.hourlyRestOfToday = parseWeatherSteps(st.value("hourlyRestOfToday", nlohmann::json()));
    e.state.hourlyNext24 = parseWeatherSteps(st.value("hourlyNext24", nlohmann::json()));
    e.state.dailyForecast = parseWeatherDays(st.value("dailyForecast", nlohmann::json()), 0);
    e.state.quarterHourly = parseWeatherSteps(st.value("quarterHourly", nlohmann::json()));
    e.state.locationUnavailable = false;
    return e;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

platform::Task<void> saveWeatherCache(std::optional<std::string> city, std::optional<std::string> countryCode,
                                      HomeWeatherState state, double accuracyM, double lat, double lon) {
  const auto text = encodeWeatherCache(city, countryCode, state, accuracyM, lat, lon);
  if (!text) co_return;
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setString(kWeatherCachePrefKey, *text);
  auto flushed = prefs.flush();
  co_await std::move(flushed);
}

std::optional<WeatherCacheEntry> loadWeatherCache() {
  const auto text = platform::prefs::Preferences::instance().getString(kWeatherCachePrefKey);
  if (!text) return std::nullopt;
  return decodeWeatherCache(*text);
}

}  // namespace vantrel
