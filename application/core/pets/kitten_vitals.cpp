/*
 * Refreshes the tracked pets on a repeating timer and gathers each pet's vitals history from the
 * server or the local database. Changes of session and tracker state start the work: they launch
 * detached refreshes, restart the timer and fill gaps from the cache. Server histories are written
 * to the cache, which serves as the fallback when a request fails or the device is offline. Each
 * state change copies the state after the last wait and sets it without another wait between, so
 * concurrent tasks do not undo each other's results.
 */
#include <glib.h>

#include "application/core/pets/kitten_vitals.h"

#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/local_db/local_db.h"
#include "application/core/transport/api_client.h"
#include "platform/http/request.h"
#include "application/core/pets/kitten_tracking.h"
#include "platform/async/clock.h"
#include "platform/async/delay.h"
#include "platform/async/guarded.h"
#include "application/core/session/session_state.h"

namespace vantrel {

namespace {

bool readyOnline(const SessionState& s) { return s.loggedIn() && s.ready() && !s.offline; }

bool petsAvailable(const KittenTrackingState& t) { return t.hasAccess && t.loaded && !t.pets.empty(); }

}  // namespace

KittenVitalsHistoryState KittenVitalsHistoryNotifier::build() {
  // The timer's callback uses this notifier, so the timer must not outlive it.
  ref().onDispose([this] { recheck_.cancel(); });
  // A session that is signed in but neither ready nor offline matches no branch and changes
  // nothing. Signing out stops the timer and clears the histories.
  ref().listen(sessionProvider, [this](const SessionState*, const SessionState& s) {
    if (!s.loggedIn()) {
      recheck_.cancel();
      setState({});
    } else if (readyOnline(s)) {
      // Unforced, so a burst of session changes does not cause a request each time.
      refreshPetsIfStale().detach();
      scheduleRecheck();
    } else if (s.offline) {
      fillMissingFromCache().detach();
    }
  });
  ref().listen(kittenTrackingProvider, [this](const KittenTrackingState* prev, const KittenTrackingState& next) {
    // Acts only on the step from no pets available to some; a missing earlier state counts as
    // none. The refresh started here changes the tracker state itself, and without this check each
    // such change would start another forced refresh.
    if (!petsAvailable(next) || (prev && petsAvailable(*prev))) return;
    refreshPetsIfStale(true).detach();
    scheduleRecheck();
    fillMissingFromCache().detach();
  });
  const auto& s = ref().read(sessionProvider);
  // Covers a session that was already ready when this notifier is built.
  if (s.loggedIn() && s.ready()) afterBuild(s.offline).detach();
  return {};
}

platform::Task<void> KittenVitalsHistoryNotifier::afterBuild(bool offline) {
  // Lets build() return its first state before the code below reads and replaces it.
  co_await platform::guarded(*this, platform::yieldToMain());
  if (!offline) {
    refreshPetsIfStale(true).detach();
    scheduleRecheck();
  }
  co_await platform::guarded(*this, fillMissingFromCache());
}

// Cancelling first keeps a single countdown, so each call starts the full wait anew.
void KittenVitalsHistoryNotifier::scheduleRecheck() {
  recheck_.cancel();
  recheck_ = platform::Timer::once(kRecheckEvery, [this] { recheckFired().detach(); });
}

platform::Task<void> KittenVitalsHistoryNotifier::recheckFired() {
  try {
    co_await platform::guarded(*this, refreshPetsIfStale(true));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // The tracked-pet notifier reports its own failures; the recheck goes on.
    g_debug("KittenVitalsHistory: pets refresh failed: %s", e.what());
  }
  // Armed after the refresh has ended, so rechecks do not overlap: a refresh of 4 s puts the next
  // start about 304 s after this one. Offline the refresh returns early and the timer still goes
  // on.
  scheduleRecheck();
}

platform::Task<void> KittenVitalsHistoryNotifier::refreshPetsIfStale(bool force) {
  if (!ref().read(signedInUserInputProvider) || ref().read(isOfflineInputProvider)) co_return;
  auto& tracking = platform::state::notifierOf(ref().container(), kittenTrackingProvider);
  // Access is known only once the tracker state is loaded, so this comes before the check below.
  co_await platform::guarded(*this, tracking.ensureLoaded());
  if (!ref().read(kittenTrackingProvider).hasAccess) co_return;
  const auto last = state().lastPetsRefreshAt;
  // The limit itself counts as stale: 299 s after the last refresh an unforced call stops here, at
  // 300 s it goes on. Force skips this test but not the sign-in, offline and access checks above.
  const bool stale = !last || platform::clock().wallNow() - *last >= kPetsStaleAfter;
  if (!force && !stale) co_return;
  co_await platform::guarded(*this, tracking.refresh());
  auto next = state();
  // Stamped after the refresh, so one that throws leaves the old time and the next unforced call
  // is not held back by it.
  next.lastPetsRefreshAt = platform::clock().wallNow();
  setState(std::move(next));
}

namespace {

// The pet-health cache's row of a tracked pet's history ("vetrane:vitals:" + tracker id), beside
// the pet-health records in the same table, so the health pages and the report read it offline.
std::string vitalsKey(const std::string& petId) { return "vetrane:vitals:" + petId; }

// No value means no database or no row. A row that is not a list gives an empty history, which
// callers can tell apart. The shared pointer is taken by value to keep the database alive across
// the waits.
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

// Replaces the pet's whole row, also with an empty list; without a database it does nothing.
platform::Task<void> writeCachedVitals(std::shared_ptr<LocalDb> db, std::string petId, std::vector<KittenVitalsDay> days) {
  if (!db) co_return;
  co_await db->init();
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& d : days) rows.push_back(d.toJson());
  auto save = db->saveVetraneCache(vitalsKey(petId), std::move(rows));
  co_await std::move(save);
}

}  // namespace

// Opens the file-local reader to other code. It needs no notifier, and read errors go to the
// caller.
platform::Task<std::optional<std::vector<KittenVitalsDay>>> readKittenVitalsCache(std::shared_ptr<LocalDb> db,
                                                                                 std::string petId) {
  auto read = readCachedVitals(std::move(db), std::move(petId));
  co_return co_await std::move(read);
}

// True means a row was found, even one with an empty history. A read error counts as no row, and
// on false the state is untouched, so a loading flag stays for the caller to clear.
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

platform::Task<void> KittenVitalsHistoryNotifier::fillMissingFromCache() {
  // A copy, because the loop waits between pets and the tracker state may be replaced meanwhile.
  const auto tracking = ref().read(kittenTrackingProvider);
  if (!tracking.hasAccess || tracking.pets.empty()) co_return;
  std::map<std::string, std::vector<KittenVitalsDay>> found;
  for (const auto& pet : tracking.pets) {
    if (!pet.supportsVitals || state().daysByPetId.contains(pet.id)) continue;
    try {
      auto read = readCachedVitals(localDbOf(ref()), pet.id);
      auto cached = co_await platform::guarded(*this, std::move(read));
      // Empty histories are skipped, unlike in useCached, so they do not mark anything as fetched.
      if (cached && !cached->empty()) found[pet.id] = std::move(*cached);
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  if (found.empty()) co_return;
  auto next = state();
  // Does not overwrite: a history that loadHistory stored during the waits stays in place of the
  // cached one.
  for (auto& [id, days] : found) next.daysByPetId.try_emplace(id, std::move(days));
  next.hasFetched = true;
  setState(std::move(next));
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
    // Shows loading only until a first history has arrived for some pet; later loads run without
    // it.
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
    // Takes its own copy of the days, as the originals are moved into the state afterwards.
    auto write = writeCachedVitals(localDbOf(ref()), petId, days);
    co_await platform::guarded(*this, std::move(write));
    auto next = state();
    next.daysByPetId[petId] = std::move(days);
    next.loading = false;
    next.hasFetched = true;
    setState(std::move(next));
    // Marks success for the code below, since the fallback has to wait and co_await is not allowed
    // inside a catch handler.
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
  // Neither server nor cache had anything: only the loading flag ends, and the histories already
  // held stay.
  next.loading = false;
  setState(std::move(next));
}

const platform::state::NotifierProvider<KittenVitalsHistoryNotifier> kittenVitalsHistoryProvider(
    {.name = "kittenVitalsHistory", .scope = platform::state::Scope::session});

const platform::state::Provider<int> kittenVitalsHistoryBootstrapProvider(
    [](platform::state::Ref& ref) {
      ref.watch(kittenVitalsHistoryProvider);
      // The value has no meaning; the provider exists for the watch above.
      return 0;
    },
    {.name = "kittenVitalsHistoryBootstrap", .scope = platform::state::Scope::session});

platform::Task<void> refreshKittenVitals(platform::state::ProviderContainer& container) {
  auto& tracking = platform::state::notifierOf(container, kittenTrackingProvider);
  // Also runs when signed out or offline, where the refresh below would return before loading
  // anything.
  auto loaded = tracking.ensureLoaded();
  co_await std::move(loaded);
  auto refresh = platform::state::notifierOf(container, kittenVitalsHistoryProvider).refreshPetsIfStale(true);
  co_await std::move(refresh);
}

}  // namespace vantrel
