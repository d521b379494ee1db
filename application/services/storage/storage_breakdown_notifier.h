#pragma once
// The last storage measurement: taken at the first read and again on refresh; it lives as long
// as the app (reopening the storage screen shows the last one).
#include "application/services/storage/storage_types.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class StorageBreakdownNotifier : public platform::state::AsyncNotifier<StorageBreakdown> {
 public:
  platform::Task<StorageBreakdown> build() override;
  // Loading with the previous breakdown kept, then the new one. A failing measurement reaches
  // the caller and leaves the loading state with the previous value.
  platform::Task<void> refresh();
};

extern const platform::state::AsyncNotifierProvider<StorageBreakdownNotifier> storageBreakdownProvider;

}  // namespace vantrel
