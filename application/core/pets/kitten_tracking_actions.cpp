// The tracker notifier's lighter loads (pets only, zones) and the live toggle.
#include <glib.h>

#include <algorithm>

#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pets/kitten_tracking_cache.h"
#include "application/core/pets/kitten_watch_rules.h"
#include "application/core/transport/api_client.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/http/request.h"

namespace vantrel {

using nlohmann::json;

namespace {

// The id prefix alone decides: "tractive:7" is a tracker zone, while "Tractive:7" and "house" are
// not, since the match is case-sensitive and starts at the first character.
bool isTrackerZone(const GeofenceZone& z) { return z.id.starts_with("tractive:"); }

platform::Task<platform::http::Response> getZones(ApiClient& api, bool force) {
  platform::http::RequestOptions options;
  options.receiveTimeout = force ? KittenTrackingNotifier::kForcedZoneLoadTimeout : KittenTrackingNotifier::kZoneLoadTimeout;
  // An unforced request carries no "refresh" parameter at all, rather than one set to 0.
  if (force) options.query.emplace_back("refresh", "1");
  return api.http().get("/api/tractive/geofences", std::move(options));
}

platform::Task<platform::http::Response> postLive(ApiClient& api, const std::string& petId, bool enabled) {
  platform::http::RequestOptions options;
  options.receiveTimeout = KittenTrackingNotifier::kLiveRequestTimeout;
  return api.http().post("/api/tractive/pets/" + platform::http::pathSegment(petId) + "/live", json{{"enabled", enabled}},
                         std::move(options));
}

// An id that is not in the list changes nothing, so this cannot add a pet; if an id occurs twice,
// both entries are replaced.
void replacePet(std::vector<TractivePet>& pets, const std::string& id, const TractivePet& with) {
  for (auto& p : pets)
    if (p.id == id) p = with;
}

}  // namespace

// Absence is accepted, wrong shapes are not. A missing or null "pets" gives an empty list, but a
// "pets" of another type, or one entry that is not an object, throws and fails the whole answer.
// Entries without an id are left out, because pets are looked up and replaced by id.
std::vector<TractivePet> kittenPetsFromAnswer(const json& body) {
  if (!body.is_object()) throw std::runtime_error("pets answer is not an object");
  const auto it = body.find("pets");
  if (it == body.end() || it->is_null()) return {};
  if (!it->is_array()) throw std::runtime_error("pets is not a list");
  std::vector<TractivePet> out;
  for (const auto& item : *it) {
    if (!item.is_object()) throw std::runtime_error("a pet is not an object");
    auto p = TractivePet::fromJson(item);
    if (!p.id.empty()) out.push_back(std::move(p));
  }
  return out;
}

// Tracker zones come first, then the loaded zones of other kinds. With loaded {house} and current
// {tractive:1, garden} the result is {tractive:1, house}: the tracker zone is carried over, garden
// is not. With loaded {tractive:2} and current {tractive:1, house} it is {tractive:2}.
std::vector<GeofenceZone> mergeKittenZonesAfterLoad(const std::vector<GeofenceZone>& loaded,
                                                    const std::vector<GeofenceZone>& current) {
  if (loaded.empty()) return current;
  std::vector<GeofenceZone> out;
  for (const auto& z : loaded)
    if (isTrackerZone(z)) out.push_back(z);
  // The load speaks for the tracker zones only when it names some; otherwise they stay.
  if (out.empty())
    for (const auto& z : current)
      if (isTrackerZone(z)) out.push_back(z);
  for (const auto& z : loaded)
    if (!isTrackerZone(z)) out.push_back(z);
  return out;
}

platform::Task<void> KittenTrackingNotifier::refreshPets() {
  return petsFlight_.run([this] { return refreshPetsOnce(); });
}

platform::Task<void> KittenTrackingNotifier::refreshPetsOnce() {
  if (!state().hasAccess) co_return;
  try {
    auto api = requireApi(ref());
    // Taken before the request goes out, so a change of account during the wait shows as a
    // different number afterwards.
    const std::uint64_t generation = generation_;
    auto call = apiGet(*api, "/api/tractive/pets");
    const auto response = co_await platform::guarded(*this, std::move(call));
    if (generation != generation_) co_return;  // signed out meanwhile
    // Merges with the pets held now, after the wait, not with those held when the request started.
    auto merged = mergeKittenPetBatteries(kittenPetsFromAnswer(response.data), state().pets);
    // An empty result does not wipe the pets on hand, and a list without a meaningful change is
    // not set, which spares the listeners and the cache a needless update.
    if (merged.empty() || !kittenPetsMeaningfullyChanged(state().pets, merged)) co_return;
    KittenTrackingState next = state();
    next.pets = std::move(merged);
    setStateAndCache(std::move(next));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("Kitten pets refresh failed: %s", e.what());
  }
}

// The count returned is of the zones held, not proof of a fresh load: a load that times out with 3
// zones in state still gives 3. No value means no access, a sign-out during the load, or no zones
// known after a failure.
platform::Task<std::optional<std::size_t>> KittenTrackingNotifier::loadGeofences(bool force) {
  if (!state().hasAccess) co_return std::nullopt;
  // A forced load starts anew and becomes the one later unforced calls join.
  if (force) zonesFlight_ = {};
  co_return co_await platform::guarded(*this, zonesFlight_.run([this, force] { return loadGeofencesOnce(force); }));
}

platform::Task<std::optional<std::size_t>> KittenTrackingNotifier::loadGeofencesOnce(bool force) {
  try {
    auto api = requireApi(ref());
    const std::uint64_t generation = generation_;
    auto call = getZones(*api, force);
    const auto response = co_await platform::guarded(*this, std::move(call));
    // Signed out meanwhile: the zones of the account that left are not brought back.
    if (generation != generation_) co_return std::nullopt;
    // The throws in this block stay inside the method: a malformed answer ends in the same
    // fallback as a failed request.
    if (!response.data.is_object()) throw std::runtime_error("zones answer is not an object");
    const auto it = response.data.find("zones");
    if (it == response.data.end() || !it->is_array()) throw std::runtime_error("zones is not a list");
    std::vector<GeofenceZone> loaded;
    for (const auto& item : *it) {
      if (!item.is_object()) throw std::runtime_error("a zone is not an object");
      loaded.push_back(GeofenceZone::fromJson(item));
    }
    // An empty answer is no news about the zones: kept as they are, and asked again later.
    if (loaded.empty()) throw std::runtime_error("no zones in the answer");
    // The state is copied after the wait and set without another wait between, so changes made
    // during the request are kept.
    KittenTrackingState next = state();
    next.geofences = mergeKittenZonesAfterLoad(loaded, next.geofences);
    // Zones have arrived, so a retry still pending from an earlier failure has no work left.
    zoneRetry_.cancel();
    // Counted here because the next step moves the state away.
    const std::size_t count = next.geofences.size();
    setStateAndCache(std::move(next));
    co_return count;
  } catch (const platform::OwnerGone&) {
    // Has to leave the method here, since the fallback after the handlers reads the state and may
    // arm a timer on this notifier.
    throw;
  } catch (const platform::http::RequestFailure& e) {
    if (e.kind == platform::http::FailureKind::receiveTimeout) g_debug("Geofence load timed out; using cached zones");
  } catch (const std::exception& e) {
    g_debug("Geofence load failed: %s", e.what());
  }
  // Failures of each kind meet here. A retry is armed just when there is nothing to show; with
  // zones on hand they stay and their count is the answer.
  if (state().geofences.empty()) {
    armZoneRetry();
    co_return std::nullopt;
  }
  co_return state().geofences.size();
}

// Keeps at most one retry pending. The timer fires once, but a retry that fails with no zones
// comes back here through loadGeofencesOnce, so the attempts go on until zones arrive.
void KittenTrackingNotifier::armZoneRetry() {
  zoneRetry_.cancel();
  zoneRetry_ = platform::Timer::once(kZoneRetryDelay, [this] {
    // Checked when the timer fires, not when it is armed, as access, zones and connection may have
    // changed by then. If one condition fails, the timer does nothing and does not arm itself
    // again.
    if (state().hasAccess && state().geofences.empty() && signedInOnline()) loadGeofences().detach();
  });
}

// Shows the new value at once, then settles it with the server's answer or puts the earlier pet
// back. A pet whose toggle is still running and an unknown id both give false without a request.
// The id is taken by value because it is needed again after the wait.
platform::Task<bool> KittenTrackingNotifier::setPetLive(std::string petId, bool enabled) {
  const auto& busy = state().liveToggleBusyPetIds;
  if (std::find(busy.begin(), busy.end(), petId) != busy.end()) co_return false;
  const auto found = std::find_if(state().pets.begin(), state().pets.end(), [&](const TractivePet& p) { return p.id == petId; });
  if (found == state().pets.end()) co_return false;
  // A copy, because the iterator points into the state that is replaced a few steps below; it is
  // also what a failure restores.
  const TractivePet before = *found;
  {
    TractivePet optimistic = before;
    optimistic.liveActive = enabled;
    // Switching off drops the requester's name at once; switching on leaves it as it was until the
    // server sends the pet.
    if (!enabled) optimistic.liveRequestedByName.reset();
    KittenTrackingState next = state();
    replacePet(next.pets, petId, optimistic);
    next.liveToggleBusyPetIds.push_back(petId);
    setStateAndCache(std::move(next));
  }
  auto notBusy = [&](KittenTrackingState& s) { std::erase(s.liveToggleBusyPetIds, petId); };
  try {
    auto api = requireApi(ref());
    auto call = postLive(*api, petId, enabled);
    const auto response = co_await platform::guarded(*this, std::move(call));
    if (!response.data.is_object()) throw std::runtime_error("live answer is not an object");
    // Starts from the state as it is after the wait, so only the busy mark and the returned pet
    // differ from it.
    KittenTrackingState next = state();
    notBusy(next);
    const auto pet = response.data.find("pet");
    // An answer without a pet still counts as success, and the value shown in advance stays.
    if (pet != response.data.end() && pet->is_object()) {
      const TractivePet returned = TractivePet::fromJson(*pet);
      replacePet(next.pets, returned.id, returned);
    }
    setStateAndCache(std::move(next));
    co_return true;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("Kitten live toggle failed: %s", e.what());
  }
  // Reached only after a failure: the pet becomes toggleable again and takes back its earlier
  // values.
  KittenTrackingState next = state();
  notBusy(next);
  replacePet(next.pets, petId, before);
  setStateAndCache(std::move(next));
  co_return false;
}

}  // namespace vantrel
