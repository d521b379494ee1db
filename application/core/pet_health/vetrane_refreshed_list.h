#pragma once
// A pet-health list kept fresh: fetched while pet health shows and the app is online, again every
// period and on return to the foreground when older; a failure keeps what is shown, or shows the
// pet-health cache's copy when nothing is, and offline the cache's copy is read.
#include <chrono>
#include <optional>
#include <vector>

#include "platform/async/timer.h"
#include "platform/state/providers.h"

namespace vantrel {

template <class T>
class VetraneRefreshedList : public platform::state::AsyncNotifier<std::vector<T>> {
 public:
  using Items = std::vector<T>;
  platform::Task<Items> build() override;
  // Fetches now while pet health shows and the app is online (dropped while one runs); a failure
  // keeps what is shown, or shows the cached list when nothing is.
  platform::Task<void> refresh();
  bool refreshScheduled() const { return timer_.isActive(); }
  bool inFlight() const { return inFlight_; }

 protected:
  explicit VetraneRefreshedList(std::chrono::seconds period) : period_(period) {}
  // The server's list, written to the cache; calls markFetched() once the server answered.
  virtual platform::Task<Items> fetchFromServer() = 0;
  // The cache's copy, if it holds one.
  virtual platform::Task<std::optional<Items>> readCached() = 0;
  void markFetched();

 private:
  platform::Task<Items> fetchOnline();
  platform::Task<Items> cachedOr(Items fallback);
  void scheduleNext();
  platform::Task<void> tick();
  void refreshIfStale();

  std::chrono::seconds period_;
  platform::Timer timer_;
  std::optional<std::chrono::steady_clock::time_point> lastFetch_;
  bool inFlight_ = false;
};

}  // namespace vantrel
