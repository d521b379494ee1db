#include "application/core/pets/kitten_vitals.h"

#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/local_db/local_db.h"
#include "application/core/transport/api_client.h"
#include "platform/http/request.h"
#include "application/core/pets/kitten_tracking.h"
#include "platform/async/clock.h"
#include "platform/async/guarded.h"

namespace vantrel {

platform::Task<void> KittenVitalsHistoryNotifier::refreshPetsIfStale(bool force) {
  if (!ref().read(signedInUserInputProvider) || ref().read(isOfflineInputProvider)) co_return;
  auto& tracking = platform::state::notifierOf(ref().container(), kittenTrackingProvider);
  co_await platform::guarded(*this, tracking.ensureLoaded());
  if (!ref().read(kittenTrackingProvider).hasAccess) co_return;
  const auto last = state().lastPetsRefreshAt;
  const bool stale = !last || platform::clock().wallNow() - *last >= kPetsStaleAfter;
  if (!force && !stale) co_return;
  co_await platform::guarded(*this, tracking.refresh());
  auto next = state();
  next.lastPetsRefreshAt = platform::clock().wallNow();
  setState(std::move(next));
}

namespace {

// The pet-health cache's row of a tracked pet's history ("vetrane:vitals:" + tracker id), beside
// the pet-health records in the same table, so the health pages and the report read it offline.
std::string vitalsKey(const std::string& petId) { return "vetrane:vitals:" + petId; }

platform::Task<std::optional<std::vector<KittenVitalsDay>>> readCachedVitals(std::shared_ptr<LocalDb> db,
                                                                             std::string petId) {
  if (!db) co_return std::nullopt;
  co_await db->init();
  auto load = db->loadVetraneCache(vitalsKey(petId));
  const auto row = co_await std::move(load);
  if (!row) co_return std::nullopt;
  std::vector<KittenVitalsDay> days;
  if (row->json.is_array())
    for (const auto& d : row->json) days.push_back(KittenVitalsDay::fromJson(d));
  co_return days;
}

platform::Task<void> writeCachedVitals(std::shared_ptr<LocalDb> db, std::string petId, std::vector<KittenVitalsDay> days) {
  if (!db) co_return;
  co_await db->init();
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& d : days) rows.push_back(d.toJson());
  auto save = db->saveVetraneCache(vitalsKey(petId), std::move(rows));
  co_await std::move(save);
}

}  // namespace

platform::Task<bool> KittenVitalsHistoryNotifier::useCached(std::string petId) {
  auto read = readCachedVitals(localDbOf(ref()), petId);
  std::optional<std::vector<KittenVitalsDay>> cached;
  try {
    cached = co_await platform::guarded(*this, std::move(read));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
  }
  if (!cached) co_return false;
  auto next = state();
  next.daysByPetId[petId] = std::move(*cached);
  next.loading = false;
  next.hasFetched = true;
  setState(std::move(next));
  co_return true;
}

platform::Task<void> KittenVitalsHistoryNotifier::loadHistory(std::string petId) {
  if (!ref().read(signedInUserInputProvider)) co_return;
  auto& tracking = platform::state::notifierOf(ref().container(), kittenTrackingProvider);
  co_await platform::guarded(*this, tracking.ensureLoaded());
  if (!ref().read(kittenTrackingProvider).hasAccess) co_return;
  if (ref().read(isOfflineInputProvider)) {
    auto cached = useCached(petId);
    co_await std::move(cached);
    co_return;
  }
  {
    auto next = state();
    next.loading = !next.hasFetched;
    setState(std::move(next));
  }
  bool ok = false;
  try {
    auto api = requireApi(ref());
    auto call = apiGet(*api, "/api/tractive/pets/" + platform::http::pathSegment(petId) + "/vitals/history",
                       {{"days", "7"}});
    auto res = co_await platform::guarded(*this, std::move(call));
    std::vector<KittenVitalsDay> days;
    if (res.data.is_object())
      if (const auto it = res.data.find("days"); it != res.data.end() && it->is_array())
        for (const auto& d : *it) days.push_back(KittenVitalsDay::fromJson(d));
    auto write = writeCachedVitals(localDbOf(ref()), petId, days);
    co_await platform::guarded(*this, std::move(write));
    auto next = state();
    next.daysByPetId[petId] = std::move(days);
    next.loading = false;
    next.hasFetched = true;
    setState(std::move(next));
    ok = true;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
  }
  if (ok) co_return;
  auto fallback = useCached(petId);
  const bool got = co_await std::move(fallback);
  if (got) co_return;
  auto next = state();
  next.loading = false;
  setState(std::move(next));
}

const platform::state::NotifierProvider<KittenVitalsHistoryNotifier> kittenVitalsHistoryProvider(
    {.name = "kittenVitalsHistory", .scope = platform::state::Scope::session});

}  // namespace vantrel
