/*
 * Keeps the tracked-pet state in step with the session, the server's module flag, full refreshes
 * and tracker pushes, and reports the watch tier back to the server. Session and flag changes lead
 * to scheduleRefresh, which runs fullRefresh through a single flight; pushes take a shorter path
 * that only replaces pets while access is known. Work that resumes later must check that it still
 * counts: the lifetime token covers a notifier that is gone, and the generation number covers a
 * sign-out during a refresh. Results from the server are published and cached together, while
 * intermediate and failed states are only published.
 */
#include "application/core/pets/kitten_tracking.h"

#include <glib.h>

#include <utility>

#include "application/core/common/pref_reads.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/pets/kitten_tracking_cache.h"
#include "application/core/pets/kitten_watch_rules.h"
#include "application/core/pets/pets_feature.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/models/common/json_time.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/async/main_context.h"
#include "platform/http/request.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

using nlohmann::json;

namespace kitten_tracking_sync {

// A flag of the settings answer: its default when absent or null; a value of another type
// fails the refresh.
bool settingsFlag(const json& j, const char* key, bool fallback) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) throw std::runtime_error(std::string("settings.") + key + " is not a flag");
  return it->get<bool>();
}

bool moduleOn(platform::state::Ref& ref) { return ref.read(appFeatureFlagsProvider).kittenModuleEnabled; }

bool timedOut(const std::exception& e) {
  // Only a receive timeout counts. A failed connection gives false, so fullRefresh then retries
  // only when neither access nor pets are known.
  const auto* f = dynamic_cast<const platform::http::RequestFailure*>(&e);
  return f && f->kind == platform::http::FailureKind::receiveTimeout;
}

}  // namespace kitten_tracking_sync

using namespace kitten_tracking_sync;

KittenTrackingState KittenTrackingNotifier::build() {
  // The callbacks of these timers and of the subscription hold a bare pointer to the notifier, so
  // they must not outlive it.
  ref().onDispose([this] {
    pushes_.cancel();
    heartbeat_.cancel();
    refreshRetry_.cancel();
    zoneRetry_.cancel();
  });
  // The session: signed in and online starts a refresh (once per sign-in or return from
  // offline) and takes the tracker's pushes; signing out forgets everything.
  ref().listen(signedInUserInputProvider, [this](const auto*, const auto&) { onSessionChanged(); });
  ref().listen(isOfflineInputProvider, [this](const auto*, const auto&) { onSessionChanged(); });
  // The server's pet module: off stops the tracker, on again refreshes.
  ref().listen(appFeatureFlagsProvider, [this](const AppFeatureFlags* before, const AppFeatureFlags& now) {
    if (!now.kittenModuleEnabled) applyModuleDisabled();
    else if (before && !before->kittenModuleEnabled) scheduleRefresh();
  });
  // Recorded before any change is heard, so that onSessionChanged can tell a real return to online
  // from a repeated notification.
  wasSignedInOnline_ = signedInOnline();
  // A notifier made after sign-in takes the pushes at once (it hears no sign-in to bind them).
  if (wasSignedInOnline_) {
    bindPushes();
    // After the frame that first asked.
    platform::state::addPostFrameCallback([this] { scheduleRefresh(); }, [life = lifetime()] { return !life.expired(); });
  }
  auto seed = takeKittenTrackingSeed();
  if (!seed) {
    // No start-up read (a later sign-in): the stored copy shows until the server answers.
    platform::postToMain([this, life = lifetime()] {
      if (life.expired()) return;
      auto cached = loadKittenTrackingCache();
      // The read runs later than build, so an answer or a push may have landed first. The stored
      // copy fills only a state that has no pets and is not loaded, and never covers newer data.
      if (cached && state().pets.empty() && !state().loaded) setState(std::move(*cached));
    });
  }
  KittenTrackingState first = seed.value_or(KittenTrackingState{});
  // Pets from the seed stay in the state, but access is closed. Being loaded without access also
  // makes ensureLoaded return at once.
  if (!moduleOn(ref())) {
    first.serverEnabled = false;
    first.hasAccess = false;
    first.loaded = true;
    first.refreshing = false;
  }
  return first;
}

bool KittenTrackingNotifier::signedInOnline() {
  return ref().read(signedInUserInputProvider).has_value() && !ref().read(isOfflineInputProvider) &&
         ref().read(apiClientInputProvider) != nullptr;
}

void KittenTrackingNotifier::onSessionChanged() {
  // The exchange yields the previous value while storing the new one. Offline to online gives
  // false then true and starts one refresh; a second notification while online gives true and true
  // and starts none.
  const bool was = std::exchange(wasSignedInOnline_, signedInOnline());
  if (!ref().read(signedInUserInputProvider)) {
    heartbeat_.cancel();
    refreshRetry_.cancel();
    pushes_.cancel();
    stopWatching();
    // A refresh suspended at a server call compares its own number with this one when it resumes,
    // and stops if they differ.
    ++generation_;
    // Without this reset a quick new sign-in would find the old flight still running, and
    // scheduleRefresh would start nothing for the new user.
    fullFlight_ = {};  // the running refresh is forgotten; what it brings is dropped
    clearKittenTrackingCache();
    setState(KittenTrackingState{});
    return;
  }
  if (!wasSignedInOnline_) return;  // signed in but offline: wait
  bindPushes();
  if (!was) scheduleRefresh();
}

void KittenTrackingNotifier::bindPushes() {
  // Called again on session changes while online, so the old subscription goes first; otherwise
  // each push could be handled twice.
  pushes_.cancel();
  if (auto socket = ref().read(socketProvider))
    pushes_ = socket->events(kTractiveUpdate).listen([this](const json& payload) { onTractiveUpdate(payload); });
}

void KittenTrackingNotifier::scheduleRefresh() {
  if (fullFlight_.inFlight()) return;
  refresh().detach();
}

void KittenTrackingNotifier::armRefreshRetry() {
  refreshRetry_.cancel();
  // The session is checked again when the timer fires. If the user is offline by then, nothing is
  // re-armed, because the return to online starts a refresh through onSessionChanged.
  refreshRetry_ = platform::Timer::once(kRefreshRetryDelay, [this] {
    if (signedInOnline()) scheduleRefresh();
  });
}

void KittenTrackingNotifier::applyModuleDisabled() {
  heartbeat_.cancel();
  refreshRetry_.cancel();
  zoneRetry_.cancel();
  stopWatching();
  const auto& s = state();
  // Timers and watching are stopped in any case; only the publishing is skipped when the state
  // already says closed, so listeners are not told twice.
  if (!s.serverEnabled && !s.hasAccess && s.loaded) return;
  KittenTrackingState next = s;
  next.serverEnabled = false;
  next.hasAccess = false;
  next.loaded = true;
  next.refreshing = false;
  setState(std::move(next));
}

void KittenTrackingNotifier::setStateAndCache(KittenTrackingState next) {
  setState(std::move(next));
  // Saves state() rather than the parameter, which has been moved from by now.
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
  // Loaded with access but without pets falls through both checks and asks the server again.
  if (s.loaded && s.hasAccess && !s.pets.empty()) co_return;
  if (s.loaded && !s.hasAccess) co_return;
  // A refresh of its own, beside any that is scheduled later; the later to finish sets the state.
  co_await platform::guarded(*this, fullRefresh());
}

platform::Task<void> KittenTrackingNotifier::fullRefresh() {
  co_await platform::guarded(*this, afterHomeFirstFrame());
  // Session and module are checked after the wait, not before it, since either may change until
  // the home's first frame.
  if (!signedInOnline()) co_return;
  if (!moduleOn(ref())) {
    applyModuleDisabled();
    co_return;
  }
  // Taken after the wait: a sign-out before this point is caught by the session check above, a
  // later one by comparing generations after the server calls.
  const std::uint64_t generation = generation_;
  refreshRetry_.cancel();
  {
    KittenTrackingState busy = state();
    busy.refreshing = true;
    setState(std::move(busy));
  }
  try {
    auto api = requireApi(ref());
    auto statusCall = apiGet(*api, "/api/tractive/status");
    const auto status = co_await platform::guarded(*this, std::move(statusCall));
    // Leaves without resetting the refreshing flag, because the sign-out has already published an
    // empty state.
    if (generation != generation_) co_return;
    if (!status.data.is_object()) throw std::runtime_error("status answer is not an object");
    // Only the JSON value true opens the module and the access (a string "true" does not).
    const bool enabled = status.data.value("enabled", json()) == json(true);
    const bool access = status.data.value("access", json()) == json(true);
    if (!enabled || !access) {
      // Zones and settings stay; the pets and the stored copy go.
      KittenTrackingState closed = state();
      closed.serverEnabled = enabled;
      closed.hasAccess = false;
      closed.loaded = true;
      closed.refreshing = false;
      closed.pets.clear();
      // The stored copy goes too, or the next start would show pets the account may no longer see.
      clearKittenTrackingCache();
      setState(std::move(closed));
      co_return;
    }
    {
      // Access is published before the pets are fetched, so pushes and heartbeats, which both
      // require it, work from here on. The home placeholder can show as well, as refreshing is
      // still true.
      KittenTrackingState open = state();
      open.serverEnabled = true;
      open.hasAccess = true;
      setState(std::move(open));
    }
    auto settingsCall = apiGet(*api, "/api/tractive/me/settings");
    auto petsCall = apiGet(*api, "/api/tractive/pets");
    const auto settings = co_await platform::guarded(*this, std::move(settingsCall));
    const auto pets = co_await platform::guarded(*this, std::move(petsCall));
    if (generation != generation_) co_return;
    if (!settings.data.is_object()) throw std::runtime_error("settings answer is not an object");
    // The state is read after the last wait, so pets pushed during the calls are the ones merged
    // against.
    auto fresh = mergeKittenPetBatteries(kittenPetsFromAnswer(pets.data), state().pets);
    KittenTrackingState next = state();
    next.loaded = true;
    next.refreshing = false;
    // A flag of the wrong type throws while only the local copy has been changed, so settings are
    // taken over together or not at all.
    next.trackingEnabled = settingsFlag(settings.data, "trackingEnabled", true);
    next.homeCardEnabled = settingsFlag(settings.data, "homeCardEnabled", true);
    next.geofenceAlertsEnabled = settingsFlag(settings.data, "geofenceAlertsEnabled", true);
    next.geofenceAlertsLiveOnly = settingsFlag(settings.data, "geofenceAlertsLiveOnly", false);
    next.hideActivityCard = settingsFlag(settings.data, "hideActivityCard", false);
    next.mapUseRawGps = settingsFlag(settings.data, "mapUseRawGps", false);
    const auto mode = settings.data.find("mapHomeSnapMode");
    next.mapHomeSnapMode = kittenHomeSnapModeFromWire(
        mode != settings.data.end() && mode->is_string() ? std::optional(mode->get<std::string>()) : std::nullopt);
    // A missing or unreadable snooze keeps the one known.
    const auto snoozed = settings.data.find("alertSnoozeUntil");
    if (snoozed != settings.data.end() && snoozed->is_string())
      if (auto at = parseIsoTime(snoozed->get<std::string>())) next.alertSnoozeUntil = at;
    // An empty list is no news: the pets shown stay.
    if (!fresh.empty()) next.pets = std::move(fresh);
    setStateAndCache(std::move(next));
    // Detached, so the refresh finishes without waiting for the zones.
    loadGeofences().detach();
  } catch (const platform::OwnerGone&) {
    // Must not reach the general handler below, which reads and writes members of a notifier that
    // no longer exists.
    throw;
  } catch (const std::exception& e) {
    // A late failure of an earlier session must not mark the new session's state as loaded.
    if (generation != generation_) co_return;
    const bool late = timedOut(e);
    if (late) g_debug("Kitten tracking refresh timed out; using cached data");
    else g_debug("Kitten tracking refresh failed: %s", e.what());
    KittenTrackingState after = state();
    after.loaded = true;
    after.refreshing = false;
    // Published without caching, so the stored copy remains the one from the last good answer or
    // push.
    setState(after);
    // A timeout is retried even with pets on screen. Another failure is retried only when there is
    // neither access nor a pet to show.
    if (late || (!after.hasAccess && after.pets.empty())) armRefreshRetry();
  }
}

std::string KittenTrackingNotifier::petAvatarPath(const std::string& petId) {
  return "/api/tractive/pets/" + platform::http::pathSegment(petId) + "/avatar";
}

void KittenTrackingNotifier::setWatchTier(std::string tier, std::vector<std::string> liveTrackerIds) {
  tier_ = std::move(tier);
  liveTrackerIds_ = std::move(liveTrackerIds);
  // The tier and trackers are stored first because the heartbeat reads them from the members. An
  // idle tier is thus reported once, but gets no repeating timer.
  sendWatchHeartbeat();
  heartbeat_.cancel();
  if (kittenWatchTierRepeats(tier_))
    heartbeat_ = platform::Timer::periodic(kHeartbeatPeriod, [this] { sendWatchHeartbeat(); });
}

void KittenTrackingNotifier::stopWatching() {
  heartbeat_.cancel();
  // Drops a report waiting behind the running one; stopping itself sends nothing to the server.
  heartbeatPending_ = false;
  tier_ = std::string(kKittenTierIdle);
  liveTrackerIds_.clear();
}

void KittenTrackingNotifier::sendWatchHeartbeat() {
  if (!state().hasAccess || !ref().read(signedInUserInputProvider)) return;
  if (heartbeatRunning_) {
    // Several changes during one report collapse into a single follow-up. With "map" on its way,
    // setting "live" and then "idle" sends only "idle" afterwards.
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
  // Cleared before the pending check: otherwise sendWatchHeartbeat would see a report still
  // running, set the pending mark again and send nothing.
  heartbeatRunning_ = false;
  if (std::exchange(heartbeatPending_, false)) sendWatchHeartbeat();
}

void KittenTrackingNotifier::onTractiveUpdate(const json& payload) {
  const auto it = payload.find("pets");
  if (it == payload.end() || it->is_null()) return;
  if (!it->is_array()) throw std::invalid_argument("tractive:update.pets is not a list");
  std::vector<TractivePet> pushed;
  // Every pet is parsed before anything is posted, so an item that throws leaves the state
  // untouched.
  for (const auto& item : *it) pushed.push_back(TractivePet::fromJson(item));
  // An empty list is ignored, as in the full refresh, and the pets shown stay.
  if (pushed.empty()) return;
  // Merged against the state the pets land in: a refresh may have closed the module in between,
  // and a push must not bring back the pets and the stored copy it dropped.
  platform::postToMain([this, life = lifetime(), pushed = std::move(pushed)]() mutable {
    if (life.expired() || !state().hasAccess) return;
    auto merged = mergeKittenPetBatteries(pushed, state().pets);
    // Without a meaningful change there is no publishing, no cache write and no tier change, which
    // keeps frequent pushes cheap.
    if (!kittenPetsMeaningfullyChanged(state().pets, merged)) return;
    // Must be read before the new state is set, since the earlier pets are gone afterwards.
    bool liveBefore = false;
    for (const auto& p : state().pets) liveBefore = liveBefore || p.liveActive;
    KittenTrackingState next = state();
    next.pets = merged;
    setStateAndCache(std::move(next));
    if (auto watch = kittenTierAfterPush(tier_, liveBefore, merged))
      setWatchTier(std::move(watch->tier), std::move(watch->liveTrackerIds));
  });
}

bool KittenDangerPanelNotifier::build() { return preloadedPetMapStartupPrefs().dangerPanelEnabled; }

void KittenDangerPanelNotifier::setEnabled(bool on) {
  // The preloaded value is updated along with the state because build reads it: a notifier built
  // again in this process starts from the new choice.
  preloadedPetMapStartupPrefsForUpdate().dangerPanelEnabled = on;
  setState(on);
  platform::prefs::Preferences::instance().setBool("kitten_danger_panel_enabled", on);
}

std::vector<TractivePet> kittenPetsOutsideSafeZones(const KittenTrackingState& s, Timestamp now) {
  std::vector<TractivePet> out;
  // All pets are judged against the same moment, zones and position settings, so the list is
  // consistent within itself.
  for (const auto& p : s.pets)
    if (kittenPetOutsideSafeZone(p, s.geofences, s.mapPositionPrefs(), now)) out.push_back(p);
  return out;
}

const platform::state::NotifierProvider<KittenTrackingNotifier> kittenTrackingProvider(
    {.name = "kittenTracking", .scope = platform::state::Scope::session});
const platform::state::NotifierProvider<KittenDangerPanelNotifier> kittenDangerPanelProvider({.name = "kittenDangerPanel"});

}  // namespace vantrel
