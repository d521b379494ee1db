/*
 * Serves the pet list, single records and weekly summaries, asking the server first and storing
 * what arrives in the pet-health cache. The list belongs to a notifier with separate server and
 * cache steps, while records and summaries are coroutines that receive the session, client and
 * cache as arguments and handle their own fallback. A record fetch also triggers the background
 * filling of the cache for offline use.
 */
#include "application/core/pet_health/vetrane_kittens_providers.h"

#include <utility>

#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/app_errors.h"
#include "application/core/pet_health/vetrane_health_cache_extras.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "platform/async/clock.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

using platform::Task;
using Pets = std::vector<VetraneKitten>;

namespace {

bool onlineSignedIn(const SessionState& s) { return s.ready() && s.loggedIn() && !s.offline; }

}  // namespace

Task<Pets> VetraneKittensListNotifier::fetchFromServer() {
  VetraneService service(requireApi(ref()));
  // The cache keeps the objects as listed; the records add vaccinations fetched separately.
  auto list = service.listKittensRaw();
  auto raw = co_await platform::guarded(*this, std::move(list));
  // `raw` is needed twice: first to complete the records, then for the cache. It may be moved into
  // the write only after this step has been awaited.
  auto complete = service.completeKittens(raw);
  auto pets = co_await platform::guarded(*this, std::move(complete));
  // Set once the server's answer is complete and before the cache write, so a failing write does
  // not undo it.
  markFetched();
  auto write = VetraneHealthCache(localDbOf(ref())).writeKittensList(std::move(raw));
  co_await platform::guarded(*this, std::move(write));
  co_return pets;
}

Task<std::optional<Pets>> VetraneKittensListNotifier::readCached() {
  auto read = VetraneHealthCache(localDbOf(ref())).readKittensList();
  auto cached = co_await platform::guarded(*this, std::move(read));
  co_return cached;
}

const platform::state::AsyncNotifierProvider<VetraneKittensListNotifier> vetraneKittensListProvider(
    {.name = "vetraneKittensList", .scope = platform::state::Scope::session});

const platform::state::Provider<int> vetraneKittensListBootstrapProvider(
    [](platform::state::Ref& ref) {
      // The watch is the purpose here; the 0 carries no meaning.
      ref.watch(vetraneKittensListProvider);
      return 0;
    },
    {.name = "vetraneKittensListBootstrap", .scope = platform::state::Scope::session});

namespace {

Task<VetraneKitten> computeDetail(SessionState session, std::shared_ptr<ApiClient> api, VetraneHealthCache cache,
                                  std::vector<TractivePet> trackedPets, std::string id) {
  // Kept for later because C++ forbids co_await inside a catch handler; the cache has to be read
  // after the handler has ended.
  std::exception_ptr failure;
  if (onlineSignedIn(session) && api) {
    try {
      VetraneService service(api);
      auto fetch = service.getKittenRaw(id);
      nlohmann::json raw = co_await std::move(fetch);
      // The record must be parsed before `raw` is moved into the sync on the next line.
      VetraneKitten pet = VetraneKitten::fromJson(raw, vetraneServerOrigin());
      auto fill = syncKittenHealthCacheExtras(cache, api, std::move(trackedPets), pet, std::move(raw));
      // Resumes once the record and summaries are stored; the picture and blood tests may still be
      // loading when the record is returned.
      co_await std::move(fill);
      co_return pet;
    } catch (const std::exception&) {
      failure = std::current_exception();
    }
  }
  auto read = cache.readKitten(id);
  auto cached = co_await std::move(read);
  if (cached) co_return std::move(*cached);
  // The server's error surfaces only when the cache has no record either. The two messages below
  // therefore cover the cases where no request failed: offline, session not ready, no client, or
  // signed out.
  if (failure) std::rethrow_exception(failure);
  if (session.loggedIn()) throw StateError("No cached kitten health data");
  throw StateError("Not logged in");
}

// Unlike the record, summaries report no failure: an exception from the server leads to the cached
// ones, and one from the cache to an empty list.
Task<std::vector<VetraneHealthSummary>> computeSummaries(bool shown, SessionState session,
                                                         std::shared_ptr<ApiClient> api, VetraneHealthCache cache,
                                                         std::string id) {
  // While pet health is hidden this returns before any request or cache read.
  if (!shown) co_return std::vector<VetraneHealthSummary>{};
  if (!session.offline && session.loggedIn() && api) {
    try {
      VetraneService service(api);
      auto fetch = service.getHealthSummaries(id);
      auto summaries = co_await std::move(fetch);
      auto store = cache.writeSummaries(id, summaries);
      co_await std::move(store);
      co_return summaries;
    } catch (const std::exception&) {
      // The cached summaries.
    }
  }
  try {
    auto read = cache.readSummaries(id);
    auto cached = co_await std::move(read);
    co_return cached.value_or(std::vector<VetraneHealthSummary>{});
  } catch (const std::exception&) {
    co_return std::vector<VetraneHealthSummary>{};
  }
}

}  // namespace

const platform::state::FutureProviderFamily<VetraneKitten, std::string> vetraneKittenDetailProvider(
    [](platform::state::Ref& ref, const std::string& id) {
      // Everything is read rather than watched, so a new tracker position or session change does
      // not refetch an open record.
      return computeDetail(ref.read(sessionProvider), ref.read(apiClientInputProvider),
                           VetraneHealthCache(localDbOf(ref)), ref.read(kittenTrackingProvider).pets, id);
    },
    {.name = "vetraneKittenDetail", .scope = platform::state::Scope::session});

const platform::state::FutureProviderFamily<std::vector<VetraneHealthSummary>, std::string>
    vetraneHealthSummaryHistoryProvider(
        [](platform::state::Ref& ref, const std::string& id) {
          // Only visibility is watched: showing pet health again reruns the load, and hiding it
          // empties the list.
          return computeSummaries(ref.watch(vetraneShowHealthProvider), ref.read(sessionProvider),
                                  ref.read(apiClientInputProvider), VetraneHealthCache(localDbOf(ref)), id);
        },
        {.name = "vetraneHealthSummaryHistory", .scope = platform::state::Scope::session});

const platform::state::Provider<bool> vetraneHealthShowingCachedProvider(
    [](platform::state::Ref& ref) { return ref.watch(vetraneShowHealthProvider) && ref.watch(isOfflineProvider); },
    {.name = "vetraneHealthShowingCached", .scope = platform::state::Scope::session});

}  // namespace vantrel
