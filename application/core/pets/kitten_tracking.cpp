#include "application/core/pets/kitten_tracking.h"

#include <glib.h>

#include "application/core/common/pref_reads.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/pets/pets_feature.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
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
  ref().onDispose([this] { subscriptions_.clear(); });
  if (auto socket = ref().read(socketProvider)) {
    subscriptions_ += socket->events(kTractiveUpdate).listen([this](const json&) { refresh().detach(); });
  }
  // Loaded after the frame that first asked, and again whenever someone signs in.
  ref().listen(signedInUserInputProvider, [this](const auto*, const std::optional<AppUser>& me) {
    if (me) refresh().detach();
  });
  if (ref().read(apiClientInputProvider) && ref().read(signedInUserInputProvider))
    platform::state::addPostFrameCallback([this] { refresh().detach(); },
                                          [life = lifetime()] { return !life.expired(); });
  return {};
}

platform::Task<void> KittenTrackingNotifier::refresh() {
  try {
    auto api = requireApi(ref());
    auto statusCall = apiGet(*api, "/api/tractive/status");
    const auto status = co_await platform::guarded(*this, std::move(statusCall));
    KittenTrackingState next = state();
    next.loaded = true;
    next.serverEnabled = status.data.is_object() && status.data.value("enabled", json()) == json(true);
    next.hasAccess = status.data.is_object() && status.data.value("access", json()) == json(true);
    if (!next.serverEnabled || !next.hasAccess) {
      next.pets.clear();
      setState(next);
      co_return;
    }
    auto settingsCall = apiGet(*api, "/api/tractive/me/settings");
    auto petsCall = apiGet(*api, "/api/tractive/pets");
    auto zonesCall = apiGet(*api, "/api/tractive/geofences");
    const auto settings = co_await platform::guarded(*this, std::move(settingsCall));
    const auto pets = co_await platform::guarded(*this, std::move(petsCall));
    const auto zones = co_await platform::guarded(*this, std::move(zonesCall));
    if (settings.data.is_object()) {
      next.trackingEnabled = flagOr(settings.data, "trackingEnabled", true);
      next.homeCardEnabled = flagOr(settings.data, "homeCardEnabled", true);
      next.hideActivityCard = flagOr(settings.data, "hideActivityCard", false);
      next.mapUseRawGps = flagOr(settings.data, "mapUseRawGps", false);
      const auto mode = settings.data.find("mapHomeSnapMode");
      next.mapHomeSnapMode = kittenHomeSnapModeFromWire(
          mode != settings.data.end() && mode->is_string() ? std::optional(mode->get<std::string>()) : std::nullopt);
    }
    next.pets.clear();
    for (auto& p : listOf<TractivePet>(pets.data, "pets"))
      if (!p.id.empty()) next.pets.push_back(std::move(p));
    next.geofences = listOf<GeofenceZone>(zones.data, "zones");
    setState(next);
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("KittenTracking: refresh failed: %s", e.what());
  }
}

bool KittenDangerPanelNotifier::build() { return storedFlag("kitten_danger_panel_enabled", true); }

void KittenDangerPanelNotifier::setEnabled(bool on) {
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
