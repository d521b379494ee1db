#pragma once
// The home weather of one place: the picked place, the device position (Lomiri sessions) or an
// approximate position from an IP geolocation service (Linux desktop); the server's forecast for
// it, the place named by reverse geocoding, refreshed on the wall-clock poll schedule, cached,
// and handed to the assistant after every fresh load. A failed load publishes the
// location-unavailable state, except that a later failure keeps the last good weather.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/core/weather/home_weather_state.h"
#include "platform/async/serial_queue.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace platform::http {
class Client;
}

namespace vantrel {

// Base URLs of the outside services (settings; no host is built in, so without one the lookup
// is skipped).
inline constexpr const char* kWeatherGeocodingUrlKey = "weather_geocoding_base_url";
inline constexpr const char* kWeatherNominatimUrlKey = "weather_nominatim_base_url";
inline constexpr const char* kWeatherIpGeolocationUrlKey = "weather_ip_geolocation_base_url";
inline constexpr const char* kWeatherForecastPath = "/api/weather/forecast";

class HomeWeatherNotifier : public platform::state::AsyncNotifier<HomeWeatherState> {
 public:
  HomeWeatherNotifier();
  ~HomeWeatherNotifier() override;
  platform::Task<HomeWeatherState> build() override;

  // At most one at a time: a request meanwhile is dropped (one asking for 15-minute steps runs
  // once afterwards).
  platform::Task<void> refresh(bool force, bool include15min = false, bool manual = false);
  platform::Task<void> refreshForWeatherScreen() { return refresh(true, true, true); }
  platform::Task<void> ensureQuarterHourlyForecast();
  // Starts a refresh (not awaited) when the shown weather's poll slot has passed.
  void maybeRefreshIfStale();
  bool refreshing() const { return refreshing_; }

 private:
  struct Memory {
    std::optional<double> lat, lon;
    double accuracyM = 0;
    std::optional<std::string> city, countryCode;
  };
  platform::Task<HomeWeatherState> initialLoad();
  platform::Task<HomeWeatherState> runLoad(bool include15min, bool manual, bool force);
  platform::Task<HomeWeatherState> load(bool include15min, bool manual, bool force);
  platform::Task<bool> locate(bool force);
  platform::Task<std::optional<std::string>> resolveCity();
  platform::Task<std::optional<std::string>> resolveCountryCode();
  platform::Task<nlohmann::json> reverseLookup(std::string baseKey, std::string zoom);
  platform::Task<nlohmann::json> fetchForecast(double lat, double lon, bool include15min, bool manual);
  platform::Task<nlohmann::json> outsideGet(std::string baseKey, std::string path,
                                            std::vector<std::pair<std::string, std::string>> query,
                                            std::chrono::milliseconds limit = {});
  platform::Task<void> persist(HomeWeatherState state);
  void handOn(const HomeWeatherState& state);
  void scheduleNextRefresh();
  platform::http::Client& client();
  const HomeWeatherState* shown() const;

  Memory memory_;
  bool refreshing_ = false;
  bool pendingQuarterHour_ = false;
  platform::Timer poll_;
  platform::SerialQueue loads_;
  std::unique_ptr<platform::http::Client> client_;
};

extern const platform::state::AsyncNotifierProvider<HomeWeatherNotifier> homeWeatherProvider;

}  // namespace vantrel
