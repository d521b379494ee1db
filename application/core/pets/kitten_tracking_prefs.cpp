// The tracker notifier's changes at the server: alert snooze, settings, the house zone and the
// drawn zones.
#include <glib.h>

#include <algorithm>

#include "application/core/data/state_io.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/transport/api_client.h"
#include "application/models/common/json_time.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/http/path_segment.h"

namespace vantrel {

using nlohmann::json;

namespace {

// Keeps the order of the corners as given; no points give an empty array, not null.
nlohmann::ordered_json pointsJson(const std::vector<GeoPoint>& points) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& p : points) out.push_back(nlohmann::ordered_json{{"lat", p.lat}, {"lng", p.lng}});
  return out;
}

// The id becomes part of the URL path, hence pathSegment; changing and deleting a zone share this
// path.
std::string zonePath(const std::string& id) { return "/api/tractive/geofences/" + platform::http::pathSegment(id); }

// Removes each zone that counts as the house, so adding one afterwards leaves exactly one.
void withoutHouse(std::vector<GeofenceZone>& zones) { std::erase_if(zones, geofenceZoneIsHouse); }

}  // namespace

// The two arguments are independent: 60 minutes sends {"minutes":60}, until today sends
// {"until":"today"}, and neither sends an empty object. The state changes only from the server's
// answer, so a failure leaves the present snooze showing.
platform::Task<void> KittenTrackingNotifier::snooze(std::optional<int> minutes, bool untilToday) {
  try {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (untilToday) body["until"] = "today";
    if (minutes) body["minutes"] = *minutes;
    auto api = requireApi(ref());
    auto call = apiPostInOrder(*api, "/api/tractive/me/alerts/snooze", body);
    const auto response = co_await platform::guarded(*this, std::move(call));
    if (!response.data.is_object()) throw std::runtime_error("snooze answer is not an object");
    const auto it = response.data.find("alertSnoozeUntil");
    const bool isText = it != response.data.end() && it->is_string();
    // Text, null and a missing key are valid; anything else throws and leaves the state alone.
    if (it != response.data.end() && !isText && !it->is_null()) throw std::runtime_error("alertSnoozeUntil is not text");
    KittenTrackingState next = state();
    // Null or a missing key ends the snooze. Text that does not parse as a time keeps the value
    // held before.
    if (!isText) next.alertSnoozeUntil.reset();
    else if (auto at = parseIsoTime(it->get<std::string>())) next.alertSnoozeUntil = at;
    // Set without the cache, since the cached record has no snooze field.
    setState(std::move(next));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("Kitten alert snooze failed: %s", e.what());
  }
}

// Sends the settings first and copies them into the state once the server has accepted them; the
// body of the answer is not read.
platform::Task<void> KittenTrackingNotifier::patchSettings(json settings) {
  bool failed = false;
  try {
    if (!settings.is_object()) throw std::invalid_argument("settings must be an object");
    auto api = requireApi(ref());
    // Not moved into the call, because the same settings are read again after the wait.
    auto call = apiPatch(*api, "/api/tractive/me/settings", settings);
    co_await platform::guarded(*this, std::move(call));
    KittenTrackingState next = state();
    // Touches a field only when its key was sent with a true or false value.
    // {"hideActivityCard":true} changes that one flag and leaves the rest as they are.
    auto flag = [&](const char* key, bool& field) {
      const auto it = settings.find(key);
      if (it != settings.end() && it->is_boolean()) field = it->get<bool>();
    };
    flag("trackingEnabled", next.trackingEnabled);
    flag("homeCardEnabled", next.homeCardEnabled);
    flag("geofenceAlertsEnabled", next.geofenceAlertsEnabled);
    flag("geofenceAlertsLiveOnly", next.geofenceAlertsLiveOnly);
    flag("hideActivityCard", next.hideActivityCard);
    flag("mapUseRawGps", next.mapUseRawGps);
    if (const auto it = settings.find("mapHomeSnapMode"); it != settings.end() && it->is_string())
      next.mapHomeSnapMode = kittenHomeSnapModeFromWire(it->get<std::string>());
    setStateAndCache(std::move(next));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("Kitten settings change failed: %s", e.what());
    // Only noted here, because C++ does not allow co_await inside a catch handler; the refresh
    // follows below.
    failed = true;
  }
  // The server's values come back, so a refused switch shows what holds.
  if (failed) co_await platform::guarded(*this, refresh());
}

platform::Task<bool> KittenTrackingNotifier::saveHouseGeofence(std::vector<GeoPoint> corners) {
  // Fewer than three corners enclose no area, so they are refused before a request is made.
  if (corners.size() < 3) co_return false;
  try {
    auto api = requireApi(ref());
    auto call = apiPutInOrder(*api, "/api/tractive/house-geofence", nlohmann::ordered_json{{"polygon", pointsJson(corners)}});
    const auto response = co_await platform::guarded(*this, std::move(call));
    // The zone in the answer is optional: without it the save still counts, and the reload below
    // is left to bring the zone.
    if (response.data.is_object()) {
      const auto zone = response.data.find("zone");
      if (zone != response.data.end() && zone->is_object()) {
        KittenTrackingState next = state();
        // The old house goes before the new one is added, so the list does not hold two even if
        // the ids differ.
        withoutHouse(next.geofences);
        next.geofences.push_back(GeofenceZone::fromJson(*zone));
        setStateAndCache(std::move(next));
      }
    }
    // Runs on its own: the caller gets true without waiting for it, and a failed reload does not
    // turn the save into a failure.
    loadGeofences().detach();
    co_return true;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("House geofence save failed: %s", e.what());
  }
  co_return false;
}

// The house leaves the state only after the server has confirmed; on failure it stays and the
// result is false.
platform::Task<bool> KittenTrackingNotifier::clearHouseGeofence() {
  try {
    auto api = requireApi(ref());
    auto call = apiDelete(*api, "/api/tractive/house-geofence");
    co_await platform::guarded(*this, std::move(call));
    KittenTrackingState next = state();
    withoutHouse(next.geofences);
    setStateAndCache(std::move(next));
    loadGeofences().detach();
    co_return true;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("House geofence clear failed: %s", e.what());
  }
  co_return false;
}

// Unlike the house methods, this one catches nothing, so a failure reaches the caller. It does not
// touch the state either: the new zone shows once the zones are loaded again.
platform::Task<void> KittenTrackingNotifier::createZone(std::string name, std::string type, std::vector<GeoPoint> polygon,
                                                        std::optional<std::string> color) {
  // The ordered type sends name, type, color, polygon, enabled in this sequence; plain json would
  // sort the keys by name. Without a color the key is left out, not sent as null.
  nlohmann::ordered_json body{{"name", std::move(name)}, {"type", std::move(type)}};
  if (color) body["color"] = *color;
  body["polygon"] = pointsJson(polygon);
  body["enabled"] = true;
  auto api = requireApi(ref());
  co_await platform::guarded(*this, apiPostInOrder(*api, "/api/tractive/geofences", body));
}

// The changes go out as given. Failures reach the caller, and the zone in the state keeps its old
// values until a load.
platform::Task<void> KittenTrackingNotifier::patchZone(std::string zoneId, json changes) {
  auto api = requireApi(ref());
  co_await platform::guarded(*this, apiPatch(*api, zonePath(zoneId), std::move(changes)));
}

// The deleted zone stays in the state until the zones are loaded again; failures reach the caller.
platform::Task<void> KittenTrackingNotifier::deleteZone(std::string zoneId) {
  auto api = requireApi(ref());
  co_await platform::guarded(*this, apiDelete(*api, zonePath(zoneId)));
}

}  // namespace vantrel
