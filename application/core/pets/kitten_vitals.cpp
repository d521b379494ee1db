#include "application/core/pets/kitten_vitals.h"

#include "application/core/data/state_inputs.h"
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
  setState(KittenVitalsHistoryState{.lastPetsRefreshAt = platform::clock().wallNow()});
}

const platform::state::NotifierProvider<KittenVitalsHistoryNotifier> kittenVitalsHistoryProvider(
    {.name = "kittenVitalsHistory", .scope = platform::state::Scope::session});

}  // namespace vantrel
