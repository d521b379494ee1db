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
  bool build() override {
    ref().listen(kittenTrackingProvider,
                 [this](const KittenTrackingState*, const KittenTrackingState& s) { setState(s.hasAccess); });
    return ref().read(kittenTrackingProvider).hasAccess;
  }
};
const platform::state::NotifierProvider<TrackerAccessNotifier> trackerAccessProvider(
    {.name = "vetraneTrackerAccess", .scope = platform::state::Scope::session});

std::optional<VetraneStatus>& lastKnownStatus() {
  static std::optional<VetraneStatus> s;
  return s;
}

bool onlineSignedIn(const SessionState& s) { return s.ready() && s.loggedIn() && !s.offline; }

// Nobody waits for it: a database already closed at sign-out leaves nothing to clear.
Task<void> clearQuietly(VetraneHealthCache cache) {
  try {
    co_await cache.clearAll();
  } catch (const std::exception& e) {
    g_debug("pet-health cache not cleared: %s", e.what());
  }
}

Task<VetraneStatus> computeStatus(bool access, SignedInOffline session, std::shared_ptr<ApiClient> api,
                                  VetraneHealthCache cache) {
  if (!access) co_return VetraneStatus{};
  if (!session.signedIn) {
    lastKnownStatus().reset();
    clearQuietly(cache).detach();
    co_return VetraneStatus{};
  }
  if (session.offline || !api) {
    if (lastKnownStatus()) co_return *lastKnownStatus();
    auto read = cache.readStatus();
    const auto cached = co_await std::move(read);
    co_return cached.value_or(VetraneStatus{});
  }
  std::exception_ptr failure;
  try {
    VetraneService service(api);
    const auto status = co_await service.getStatus();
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
  std::rethrow_exception(failure);
}

}  // namespace

void forgetVetraneStatusesForSignOut() {
  lastKnownStatus().reset();
  VetraneHealthCache::forgetStatusInMemory();
}

const platform::state::FutureProvider<VetraneStatus> vetraneStatusProvider(
    [](platform::state::Ref& ref) {
      const bool access = ref.watch(trackerAccessProvider);
      const auto session = ref.watch(signedInOfflineProvider);
      return computeStatus(access, session, ref.read(apiClientInputProvider), VetraneHealthCache(localDbOf(ref)));
    },
    {.name = "vetraneStatus", .scope = platform::state::Scope::session});

const platform::state::Provider<bool> vetraneShowHealthProvider(
    [](platform::state::Ref& ref) {
      if (!ref.watch(trackerAccessProvider)) return false;
      // While the status recomputes its previous value still counts.
      const auto* status = ref.watch(vetraneStatusProvider).valueOrNull();
      return status && status->enabled && status->access;
    },
    {.name = "vetraneShowHealth", .scope = platform::state::Scope::session});

Task<Diffs> VetraneWeightDiffsNotifier::build() {
  ref().onDispose([this] { timer_.cancel(); });
  ref().listen(appInForegroundInputProvider, [this](const bool*, const bool& front) {
    if (front) refreshIfStale();
  });
  ref().listen(vetraneShowHealthProvider, [this](const bool*, const bool& open) {
    if (open) {
      refresh().detach();
      scheduleNext();
    } else {
      timer_.cancel();
      setData({});
    }
  });
  ref().listen(sessionProvider, [this](const SessionState*, const SessionState& s) {
    if (onlineSignedIn(s)) {
      refresh().detach();
      scheduleNext();
    } else if (!s.loggedIn()) {
      timer_.cancel();
      lastFetch_.reset();
      setData({});
    }
  });
  if (!ref().read(vetraneShowHealthProvider)) co_return Diffs{};
  scheduleNext();
  if (inFlight_) {
    const auto* now = state().valueOrNull();
    co_return now ? *now : Diffs{};
  }
  const auto& session = ref().read(sessionProvider);
  if (!session.loggedIn()) co_return Diffs{};
  // Results go through named locals: GCC 12 frees a co_await result returned directly.
  if (session.offline) {
    auto read = cachedOr(Diffs{});
    Diffs cached = co_await platform::guarded(*this, std::move(read));
    co_return cached;
  }
  try {
    auto fetch = fetchOnline();
    Diffs fresh = co_await platform::guarded(*this, std::move(fetch));
    co_return fresh;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // The cached list, else what is shown.
  }
  const auto* shown = state().valueOrNull();
  auto read = cachedOr(shown ? *shown : Diffs{});
  Diffs fallback = co_await platform::guarded(*this, std::move(read));
  co_return fallback;
}

Task<Diffs> VetraneWeightDiffsNotifier::fetchOnline() {
  inFlight_ = true;
  try {
    auto api = requireApi(ref());
    VetraneService service(api);
    auto call = service.getWeightDiffs();
    auto diffs = co_await platform::guarded(*this, std::move(call));
    lastFetch_ = platform::clock().steadyNow();
    auto write = VetraneHealthCache(localDbOf(ref())).writeWeightDiffs(diffs);
    co_await platform::guarded(*this, std::move(write));
    inFlight_ = false;
    co_return diffs;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (...) {
    inFlight_ = false;
    throw;
  }
}

Task<Diffs> VetraneWeightDiffsNotifier::cachedOr(Diffs fallback) {
  auto read = VetraneHealthCache(localDbOf(ref())).readWeightDiffs();
  auto cached = co_await platform::guarded(*this, std::move(read));
  if (cached) co_return std::move(*cached);
  co_return fallback;
}

Task<void> VetraneWeightDiffsNotifier::refresh() {
  if (inFlight_) co_return;
  if (!ref().read(vetraneShowHealthProvider)) {
    setData({});
    co_return;
  }
  const auto& session = ref().read(sessionProvider);
  if (!session.loggedIn() || session.offline) co_return;
  try {
    auto fetch = fetchOnline();
    Diffs diffs = co_await platform::guarded(*this, std::move(fetch));
    setData(std::move(diffs));
    co_return;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // Falls through: what is shown stays, or the cache shows.
  }
  if (!state().hasValue()) {
    inFlight_ = true;
    auto read = cachedOr({});
    try {
      // Guarded: were the notifier gone meanwhile, the read's OwnerGone would reach the handler
      // below, which writes to it.
      auto cached = co_await platform::guarded(*this, std::move(read));
      inFlight_ = false;
      setData(std::move(cached));
    } catch (...) {
      inFlight_ = false;
      throw;
    }
  }
}

void VetraneWeightDiffsNotifier::scheduleNext() {
  timer_.cancel();
  if (!ref().read(vetraneShowHealthProvider)) return;
  timer_ = platform::Timer::once(kPeriod, [this] { tick().detach(); });
}

Task<void> VetraneWeightDiffsNotifier::tick() {
  co_await platform::guarded(*this, refresh());
  scheduleNext();
}

void VetraneWeightDiffsNotifier::refreshIfStale() {
  if (!lastFetch_ || platform::clock().steadyNow() - *lastFetch_ >= kPeriod) refresh().detach();
}

const platform::state::AsyncNotifierProvider<VetraneWeightDiffsNotifier> vetraneWeightDiffsProvider(
    {.name = "vetraneWeightDiffs", .scope = platform::state::Scope::session});

const platform::state::Provider<int> vetraneWeightDiffsBootstrapProvider(
    [](platform::state::Ref& ref) {
      ref.watch(vetraneWeightDiffsProvider);
      return 0;
    },
    {.name = "vetraneWeightDiffsBootstrap", .scope = platform::state::Scope::session});

}  // namespace vantrel
