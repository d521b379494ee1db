/*
 * Decides whether pet health is shown and keeps the list of weight differences. Tracker access and
 * two session flags feed the status provider, which asks the server and falls back to a status
 * held in process memory, then to the cached one; the visibility flag is derived from that result.
 * The remembered status is shared by the whole process and outlives the session's providers, so
 * sign-out has to clear it explicitly.
 */
#include "application/core/pet_health/vetrane_prefs.h"

#include <utility>

#include <glib.h>

#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_kittens_providers.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/session_state.h"
#include "platform/async/clock.h"
#include "platform/async/errors.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

using platform::Task;
using Diffs = std::vector<VetraneWeightDiff>;

namespace {

// Compared by value, so a recomputed pair with the same flags counts as unchanged.
struct SignedInOffline {
  bool signedIn = false;
  bool offline = false;
  bool operator==(const SignedInOffline&) const = default;
};

// Only the two session flags the status follows, so other session changes do not refetch it.
const platform::state::Provider<SignedInOffline> signedInOfflineProvider(
    [](platform::state::Ref& ref) {
      const auto& s = ref.watch(sessionProvider);
      return SignedInOffline{s.loggedIn(), s.offline};
    },
    {.name = "vetraneSignedInOffline"});

// Only tracker access: a new tracker state (a position, a battery level) asks nothing of the
// pet-health service; a change of access does. A listener, not a watch: a watch would mark the
// status dirty with every tracker state, even when access stays the same.
class TrackerAccessNotifier : public platform::state::Notifier<bool> {
 public:
  // The listener delivers later changes, and the read supplies the value to start from.
  bool build() override {
    ref().listen(kittenTrackingProvider,
                 [this](const KittenTrackingState*, const KittenTrackingState& s) { setState(s.hasAccess); });
    return ref().read(kittenTrackingProvider).hasAccess;
  }
};
const platform::state::NotifierProvider<TrackerAccessNotifier> trackerAccessProvider(
    {.name = "vetraneTrackerAccess", .scope = platform::state::Scope::session});

// Returned by reference so that callers can assign or reset the one static value. It is empty
// until a status request succeeds in this process.
std::optional<VetraneStatus>& lastKnownStatus() {
  static std::optional<VetraneStatus> s;
  return s;
}

// Nobody waits for it: a database already closed at sign-out leaves nothing to clear.
Task<void> clearQuietly(VetraneHealthCache cache) {
  // The task is detached, so an exception has to end here. The cache is taken by value, which
  // gives the coroutine its own object for as long as it runs.
  try {
    co_await cache.clearAll();
  } catch (const std::exception& e) {
    g_debug("pet-health cache not cleared: %s", e.what());
  }
}

Task<VetraneStatus> computeStatus(bool access, SignedInOffline session, std::shared_ptr<ApiClient> api,
                                  VetraneHealthCache cache) {
  // Losing tracker access returns a default status but leaves memory and cache alone, so both can
  // still answer when access comes back.
  if (!access) co_return VetraneStatus{};
  if (!session.signedIn) {
    // Memory is emptied at once, while the stored copy is cleared in the background without
    // delaying the answer.
    lastKnownStatus().reset();
    clearQuietly(cache).detach();
    co_return VetraneStatus{};
  }
  if (session.offline || !api) {
    // Memory comes before the database, which matters mainly after a restart, when nothing has
    // been fetched yet.
    if (lastKnownStatus()) co_return *lastKnownStatus();
    auto read = cache.readStatus();
    const auto cached = co_await std::move(read);
    co_return cached.value_or(VetraneStatus{});
  }
  std::exception_ptr failure;
  try {
    VetraneService service(api);
    const auto status = co_await service.getStatus();
    // Remembered before the cache write on purpose of order: if that write throws, the fallback
    // below finds this fresh status in memory and returns it instead of the error.
    lastKnownStatus() = status;
    co_await cache.writeStatus(status);
    co_return status;
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (lastKnownStatus()) co_return *lastKnownStatus();
  auto read = cache.readStatus();
  const auto cached = co_await std::move(read);
  if (cached) co_return *cached;
  // Reached only when the request failed and neither memory nor cache holds a status.
  std::rethrow_exception(failure);
}

}  // namespace

// Two copies live in the process, one here and one in the cache class; both have to go, or the
// former user's status could still be found.
void forgetVetraneStatusesForSignOut() {
  lastKnownStatus().reset();
  VetraneHealthCache::forgetStatusInMemory();
}

const platform::state::FutureProvider<VetraneStatus> vetraneStatusProvider(
    [](platform::state::Ref& ref) {
      const bool access = ref.watch(trackerAccessProvider);
      const auto session = ref.watch(signedInOfflineProvider);
      // The client is read, not watched; a change of access or of the two flags is what recomputes
      // the status.
      return computeStatus(access, session, ref.read(apiClientInputProvider), VetraneHealthCache(localDbOf(ref)));
    },
    {.name = "vetraneStatus", .scope = platform::state::Scope::session});

const platform::state::Provider<bool> vetraneShowHealthProvider(
    [](platform::state::Ref& ref) {
      // Returning here also means the status is not watched, so without access this provider
      // causes no status request.
      if (!ref.watch(trackerAccessProvider)) return false;
      // While the status recomputes its previous value still counts.
      const auto* status = ref.watch(vetraneStatusProvider).valueOrNull();
      // With no value yet, pet health stays hidden; after that both flags must be set.
      return status && status->enabled && status->access;
    },
    {.name = "vetraneShowHealth", .scope = platform::state::Scope::session});

Task<Diffs> VetraneWeightDiffsNotifier::fetchFromServer() {
  VetraneService service(requireApi(ref()));
  auto call = service.getWeightDiffs();
  auto diffs = co_await platform::guarded(*this, std::move(call));
  markFetched();
  // `diffs` is passed without a move because it is returned below, once the write has finished.
  auto write = VetraneHealthCache(localDbOf(ref())).writeWeightDiffs(diffs);
  co_await platform::guarded(*this, std::move(write));
  co_return diffs;
}

Task<std::optional<Diffs>> VetraneWeightDiffsNotifier::readCached() {
  auto read = VetraneHealthCache(localDbOf(ref())).readWeightDiffs();
  auto cached = co_await platform::guarded(*this, std::move(read));
  co_return cached;
}

const platform::state::AsyncNotifierProvider<VetraneWeightDiffsNotifier> vetraneWeightDiffsProvider(
    {.name = "vetraneWeightDiffs", .scope = platform::state::Scope::session});

const platform::state::Provider<int> vetraneWeightDiffsBootstrapProvider(
    [](platform::state::Ref& ref) {
      // Watching keeps the weight-difference notifier in use; the returned number is not meant to
      // be read.
      ref.watch(vetraneWeightDiffsProvider);
      return 0;
    },
    {.name = "vetraneWeightDiffsBootstrap", .scope = platform::state::Scope::session});

}  // namespace vantrel
