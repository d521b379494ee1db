#include "application/core/pets/kitten_tracking.h"

#include <glib.h>

#include <utility>

#include "application/core/common/pref_reads.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/pets/kitten_tracking_cache.h"
#include "application/core/pets/kitten_watch_rules.h"
#include "application/core/pets/pets_feature.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/models/common/json_time.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/async/main_context.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

using nlohmann::json;

namespace {

template <class R>
std::vector<R> listOf(const json& body, const char* key) {
  std::vector<R> out;
  const auto it = body.find(key);
  if (it == body.end() || !it->is_array()) return out;
  for (const auto& item : *it) out.push_back(R::fromJson(item));
  return out;
}

bool flagOr(const json& j, const char* key, bool fallback) {
  const auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace

KittenTrackingState KittenTrackingNotifier::build() {
  subscriptions_.clear();
  ref().onDispose([this] {
    subscriptions_.clear();
    heartbeat_.cancel();
    zoneRetry_.cancel();
  });
  if (auto socket = ref().read(socketProvider)) {
    subscriptions_ += socket->events(kTractiveUpdate).listen([this](const json& payload) { onTractiveUpdate(payload); });
  }
  // Loaded after the frame that first asked, and again whenever someone signs in; signing out
  // forgets the pets and stops the heartbeat.
  ref().listen(signedInUserInputProvider, [this](const auto*, const std::optional<AppUser>& me) {
    if (me) {
      refresh().detach();
      return;
    }
    stopWatching();
    clearKittenTrackingCache();
    setState(KittenTrackingState{});
  });
  if (ref().read(apiClientInputProvider) && ref().read(signedInUserInputProvider))
    platform::state::addPostFrameCallback([this] { refresh().detach(); },
                                          [life = lifetime()] { return !life.expired(); });
  return takeKittenTrackingSeed().value_or(KittenTrackingState{});
}

void KittenTrackingNotifier::setStateAndCache(KittenTrackingState next) {
  setState(std::move(next));
  saveKittenTrackingCache(state());
}

platform::Task<void> KittenTrackingNotifier::refresh() {
  return fullFlight_.run([this] { return fullRefresh(); });
}

platform::Task<void> KittenTrackingNotifier::ensureLoaded() {
  if (fullFlight_.inFlight()) {
    co_await platform::guarded(*this, refresh());
    co_return;
  }
  const auto& s = state();
  if (s.loaded && s.hasAccess && !s.pets.empty()) co_return;
  if (s.loaded && !s.hasAccess) co_return;
  co_await platform::guarded(*this, refresh());
}

platform::Task<void> KittenTrackingNotifier::fullRefresh() {
  co_await platform::guarded(*this, afterHomeFirstFrame());
  try {
    auto api = requireApi(ref());
    {
      KittenTrackingState busy = state();
      busy.refreshing = true;
      setState(busy);
    }
    auto statusCall = apiGet(*api, "/api/tractive/status");
    const auto status = co_await platform::guarded(*this, std::move(statusCall));
    KittenTrackingState next = state();
    next.loaded = true;
    next.refreshing = false;
    next.serverEnabled = status.data.is_object() && status.data.value("enabled", json()) == json(true);
    next.hasAccess = status.data.is_object() && status.data.value("access", json()) == json(true);
    if (!next.serverEnabled || !next.hasAccess) {
      next.pets.clear();
      next.geofences.clear();
      clearKittenTrackingCache();
      setState(next);
      co_return;
    }
    auto settingsCall = apiGet(*api, "/api/tractive/me/settings");
    auto petsCall = apiGet(*api, "/api/tractive/pets");
    auto zonesCall = apiGet(*api, "/api/tractive/geofences");
    const auto settings = co_await platform::guarded(*this, std::move(settingsCall));
    const auto pets = co_await platform::guarded(*this, std::move(petsCall));
    const auto zones = co_await platform::guarded(*this, std::move(zonesCall));
    next = state();
    next.loaded = true;
    next.refreshing = false;
    next.serverEnabled = true;
    next.hasAccess = true;
    if (settings.data.is_object()) {
      next.trackingEnabled = flagOr(settings.data, "trackingEnabled", true);
      next.homeCardEnabled = flagOr(settings.data, "homeCardEnabled", true);
      next.geofenceAlertsEnabled = flagOr(settings.data, "geofenceAlertsEnabled", true);
      next.geofenceAlertsLiveOnly = flagOr(settings.data, "geofenceAlertsLiveOnly", false);
      next.hideActivityCard = flagOr(settings.data, "hideActivityCard", false);
      next.mapUseRawGps = flagOr(settings.data, "mapUseRawGps", false);
      const auto mode = settings.data.find("mapHomeSnapMode");
      next.mapHomeSnapMode = kittenHomeSnapModeFromWire(
          mode != settings.data.end() && mode->is_string() ? std::optional(mode->get<std::string>()) : std::nullopt);
      // A missing or unreadable snooze keeps the one known.
      const auto snoozed = settings.data.find("alertSnoozeUntil");
      if (snoozed != settings.data.end() && snoozed->is_string())
        if (auto at = parseIsoTime(snoozed->get<std::string>())) next.alertSnoozeUntil = at;
    }
    std::vector<TractivePet> fresh;
    for (auto& p : listOf<TractivePet>(pets.data, "pets"))
      if (!p.id.empty()) fresh.push_back(std::move(p));
    next.pets = mergeKittenPetBatteries(fresh, state().pets);
    next.geofences = listOf<GeofenceZone>(zones.data, "zones");
    setStateAndCache(std::move(next));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("Kitten tracking refresh failed: %s", e.what());
    KittenTrackingState after = state();
    after.loaded = true;
    after.refreshing = false;
    setState(after);
  }
}

std::string KittenTrackingNotifier::petAvatarPath(const std::string& petId) {
  return "/api/tractive/pets/" + platform::http::pathSegment(petId) + "/avatar";
}

void KittenTrackingNotifier::setWatchTier(std::string tier, std::vector<std::string> liveTrackerIds) {
  tier_ = std::move(tier);
  liveTrackerIds_ = std::move(liveTrackerIds);
  sendWatchHeartbeat();
  heartbeat_.cancel();
  if (kittenWatchTierRepeats(tier_))
    heartbeat_ = platform::Timer::periodic(kHeartbeatPeriod, [this] { sendWatchHeartbeat(); });
}

void KittenTrackingNotifier::stopWatching() {
  heartbeat_.cancel();
  heartbeatPending_ = false;
  tier_ = std::string(kKittenTierIdle);
  liveTrackerIds_.clear();
}

void KittenTrackingNotifier::sendWatchHeartbeat() {
  if (!state().hasAccess || !ref().read(signedInUserInputProvider)) return;
  if (heartbeatRunning_) {
    heartbeatPending_ = true;
    return;
  }
  auto api = ref().read(apiClientInputProvider);
  if (!api) return;
  postWatchHeartbeat(std::move(api), kittenWatchHeartbeatBody(tier_, liveTrackerIds_)).detach();
}

namespace {

// A plain function, so the options live in this frame rather than in a co_await expression.
platform::Task<platform::http::Response> postWatch(ApiClient& api, json body) {
  platform::http::RequestOptions options;
  options.connectTimeout = KittenTrackingNotifier::kHeartbeatTimeout;
  options.receiveTimeout = KittenTrackingNotifier::kHeartbeatTimeout;
  return api.http().post("/api/tractive/watch", std::move(body), std::move(options));
}

}  // namespace

platform::Task<void> KittenTrackingNotifier::postWatchHeartbeat(std::shared_ptr<ApiClient> api, json body) {
  heartbeatRunning_ = true;
  try {
    auto call = postWatch(*api, std::move(body));
    co_await platform::guarded(*this, std::move(call));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // Dropped: the next tick tries again.
  }
  heartbeatRunning_ = false;
  if (std::exchange(heartbeatPending_, false)) sendWatchHeartbeat();
}

void KittenTrackingNotifier::onTractiveUpdate(const json& payload) {
  const auto it = payload.find("pets");
  if (it == payload.end() || it->is_null()) return;
  if (!it->is_array()) throw std::invalid_argument("tractive:update.pets is not a list");
  std::vector<TractivePet> pushed;
  for (const auto& item : *it) pushed.push_back(TractivePet::fromJson(item));
  if (pushed.empty()) return;
  auto merged = mergeKittenPetBatteries(pushed, state().pets);
  if (!kittenPetsMeaningfullyChanged(state().pets, merged)) return;
  bool liveBefore = false;
  for (const auto& p : state().pets) liveBefore = liveBefore || p.liveActive;
  platform::postToMain([this, life = lifetime(), merged = std::move(merged), liveBefore]() mutable {
    if (life.expired()) return;
    KittenTrackingState next = state();
    next.pets = merged;
    setStateAndCache(std::move(next));
    if (auto watch = kittenTierAfterPush(tier_, liveBefore, merged))
      setWatchTier(std::move(watch->tier), std::move(watch->liveTrackerIds));
  });
}

bool KittenDangerPanelNotifier::build() { return preloadedPetMapStartupPrefs().dangerPanelEnabled; }

void KittenDangerPanelNotifier::setEnabled(bool on) {
  preloadedPetMapStartupPrefsForUpdate().dangerPanelEnabled = on;
  setState(on);
  platform::prefs::Preferences::instance().setBool("kitten_danger_panel_enabled", on);
}

std::vector<TractivePet> kittenPetsOutsideSafeZones(const KittenTrackingState& s, Timestamp now) {
  std::vector<TractivePet> out;
  for (const auto& p : s.pets)
    if (kittenPetOutsideSafeZone(p, s.geofences, s.mapPositionPrefs(), now)) out.push_back(p);
  return out;
}

const platform::state::NotifierProvider<KittenTrackingNotifier> kittenTrackingProvider(
    {.name = "kittenTracking", .scope = platform::state::Scope::session});
const platform::state::NotifierProvider<KittenDangerPanelNotifier> kittenDangerPanelProvider({.name = "kittenDangerPanel"});

}  // namespace vantrel
