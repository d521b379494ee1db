/*
 * Hooks the pet features into the application's FeatureRegistry: preload steps, service watches, a
 * realtime subscription, and reactions to pausing and resuming. The preload steps fill
 * process-wide values that the accessors below hand out later, so a reader depends on those steps
 * having run. The two refresh hooks are shared the same way: a setter stores a callable, and the
 * resume effects look for it each time they fire.
 */
#include "application/core/pets/pets_feature.h"

#include "application/core/common/app_provider_container.h"
#include "application/core/common/pref_reads.h"
#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_tracking_cache.h"
#include "application/core/pets/kitten_vitals.h"
#include "application/core/pets/live_location_service.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"

namespace vantrel {

namespace {

PreloadedValue<PetMapStartupPrefs>& petMap() {
  // A function-local static is built on the first call, so use from another translation unit's
  // initialisation cannot meet it unconstructed.
  static PreloadedValue<PetMapStartupPrefs> v;
  return v;
}

PreloadedValue<std::optional<KittenTrackingState>>& trackingCache() {
  static PreloadedValue<std::optional<KittenTrackingState>> v;
  return v;
}

std::function<void()>& dailyWalkRefresh() {
  static std::function<void()> f;
  return f;
}

std::function<void()>& vitalsRefresh() {
  static std::function<void()> f;
  return f;
}

platform::Task<void> trackingCacheStep(platform::state::ProviderContainer&) {
  trackingCache().set(loadKittenTrackingCache());
  co_return;
}

// The map layers and the tracking panels are read in two steps of their own.
platform::Task<void> mapLayersStep(platform::state::ProviderContainer&) {
  // The loader fetches all four settings, but only this step's two are copied. Assigning the whole
  // struct would also overwrite the fields that trackingPanelsStep owns.
  const auto p = loadSavedPetMapStartupPrefs();
  petMap().value().showGeofences = p.showGeofences;
  petMap().value().showLabelZones = p.showLabelZones;
  co_return;
}

platform::Task<void> trackingPanelsStep(platform::state::ProviderContainer&) {
  const auto p = loadSavedPetMapStartupPrefs();
  petMap().value().dangerPanelEnabled = p.dangerPanelEnabled;
  petMap().value().homeClassicLayout = p.homeClassicLayout;
  co_return;
}

}  // namespace

PetMapStartupPrefs loadSavedPetMapStartupPrefs() {
  PetMapStartupPrefs p;
  p.showGeofences = storedFlag("kitten_map_show_geofences", true);
  p.showLabelZones = storedFlag("kitten_map_show_label_zones", true);
  p.dangerPanelEnabled = storedFlag("kitten_danger_panel_enabled", true);
  p.homeClassicLayout = storedFlag("kitten_home_classic_layout", false);
  return p;
}

const PetMapStartupPrefs& preloadedPetMapStartupPrefs() { return petMap().get(); }
// Hands out a mutable reference to the in-memory copy; writing through it does not save the
// setting.
PetMapStartupPrefs& preloadedPetMapStartupPrefsForUpdate() { return petMap().value(); }
const std::optional<KittenTrackingState>& preloadedKittenTrackingCache() { return trackingCache().get(); }

// Hands the preloaded state over once: a second call gets nothing unless the cache has been filled
// again.
std::optional<KittenTrackingState> takeKittenTrackingSeed() {
  auto seed = std::move(trackingCache().value());
  // Moving from an optional leaves it engaged with a moved-from value, so it has to be emptied
  // explicitly or later readers would see a hollow state.
  trackingCache().set(std::nullopt);
  return seed;
}

// Holds one callable, and a new one replaces the last. It stays in a static until replaced, so
// anything it captures by reference must live that long; passing an empty function brings back the
// default refresh.
void setKittenDailyWalkRefresh(std::function<void()> refresh) { dailyWalkRefresh() = std::move(refresh); }
void setKittenVitalsRefresh(std::function<void()> refresh) { vitalsRefresh() = std::move(refresh); }

void registerPetsFeature(FeatureRegistry& r) {
  r.addPreloadStep(1, "pet map tile cache");
  r.addPreloadStep(3, "pet tracking cache", trackingCacheStep);
  r.addPreloadStep(18, "pet map layers", mapLayersStep);
  r.addPreloadStep(20, "pet tracking panels", trackingPanelsStep);
  // Does nothing in this build.
  r.addServiceWatch("kittenInChatAlertBootstrapProvider", ServiceWatchScope::signedIn);
  // The account's tracking state leaves the device with it (its notifier is gone with the
  // account's scope by the time the session says so).
  r.addServiceWatch("kittenTrackingCacheSignOut", ServiceWatchScope::appLifetime, [](platform::state::ProviderContainer& c) {
    return c.listen(sessionProvider, [](const SessionState* prev, const SessionState& next) {
      // Acts only on the change from signed in to signed out. A first notification without a
      // previous state, or a start while signed out, leaves the stored cache alone.
      if (prev && prev->loggedIn() && !next.loggedIn()) clearKittenTrackingCache();
    });
  });
  // The tracked pets and their vitals refreshed every 300 s while signed in.
  r.addServiceWatch("kittenVitalsHistoryBootstrapProvider", ServiceWatchScope::signedIn,
                    [](platform::state::ProviderContainer& c) { return keepAlive(c, kittenVitalsHistoryBootstrapProvider); });
  // The tracking notifier takes the pushes itself.
  r.addRealtimeSubscription(kTractiveUpdate, ServiceWatchScope::signedIn);
  // A live share ends when the application goes to the background or closes.
  r.addLifecycleListener([](const std::string& state) {
    // Any other state leaves shares running.
    if (state != "paused" && state != "detached") return;
    auto& c = appProviderContainer();
    // Shares live inside the service, so if it was never created there is nothing to stop and no
    // reason to create it here.
    if (c.exists(liveLocationServiceProvider)) c.read(liveLocationServiceProvider)->onApplicationPaused();
  });
  r.addPhoneResumeEffect({std::chrono::milliseconds(800), false, [] {
                            // Tested at resume, not at registration, so a hook installed later
                            // still counts. It replaces the default refresh entirely, which keeps
                            // the two from both running on one resume.
                            if (dailyWalkRefresh()) {
                              dailyWalkRefresh()();
                              return;
                            }
                            // The effect is a plain callback that cannot await, so the task is
                            // detached and its outcome is not seen here.
                            refreshKittenDailyWalk(appProviderContainer()).detach();
                          }});
  r.addPhoneResumeEffect({std::chrono::milliseconds(2000), false, [] {
                            // Same precedence as for the daily walk: an installed hook runs alone,
                            // otherwise the vitals are refreshed through the application's
                            // container.
                            if (vitalsRefresh()) {
                              vitalsRefresh()();
                              return;
                            }
                            refreshKittenVitals(appProviderContainer()).detach();
                          }});
}

}  // namespace vantrel
