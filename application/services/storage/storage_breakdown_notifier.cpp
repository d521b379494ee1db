/*
 * Feeds the storage measurement into notifier state, both for the first read and for a later
 * refresh.
 */
#include "application/services/storage/storage_breakdown_notifier.h"

#include "application/services/storage/storage_service.h"
#include "platform/async/guarded.h"

namespace vantrel {

platform::Task<StorageBreakdown> StorageBreakdownNotifier::build() { return StorageService::measure(); }

platform::Task<void> StorageBreakdownNotifier::refresh() {
  // Loading is set before the await, so a measurement that throws skips setData below.
  setState(state().reloading());
  auto measured = StorageService::measure();
  auto next = co_await platform::guarded(*this, std::move(measured));
  setData(std::move(next));
}

const platform::state::AsyncNotifierProvider<StorageBreakdownNotifier> storageBreakdownProvider({.name = "storageBreakdown"});

}  // namespace vantrel
