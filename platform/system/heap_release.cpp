#include "platform/system/heap_release.h"

#include <malloc.h>

#include <atomic>

#include "platform/async/timer.h"
#include "platform/async/worker_pool.h"

namespace platform {

namespace {
std::atomic<int> releases{0};
}  // namespace

void releaseFreedHeapWhenQuiet() {
  // A later request restarts the wait: the burst it belongs to is not over yet.
  // Never destroyed: a timer still armed at exit would outlive the main context it is on.
  static Timer& pending = *new Timer;
  pending = Timer::once(kHeapReleaseQuiet, [] {
    releases.fetch_add(1, std::memory_order_relaxed);
    runInWorker([] { return malloc_trim(0); }).detach();
  });
}

void keepHeapThresholdsFixed() {
  constexpr int kThreshold = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kThreshold);
  mallopt(M_TRIM_THRESHOLD, kThreshold);
}

int heapReleasesForTesting() { return releases.load(std::memory_order_relaxed); }

}  // namespace platform
