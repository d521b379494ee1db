#include "platform/system/heap_release.h"

#include <malloc.h>

#include <atomic>
#include <utility>

#include "platform/async/timer.h"
#include "platform/async/worker_pool.h"
#include "platform/system/loader_tables.h"
#include "platform/system/object_pages.h"

namespace platform {

namespace {
std::atomic<int> releases{0};
std::atomic<int> objectPageReleases{0};
std::atomic<int> releasesDone{0};

// Under AddressSanitizer the heap is the sanitizer's own: glibc's arenas hold only what glibc
// allocates for itself, and a trim or threshold set there only makes glibc start its arena
// bookkeeping on whichever worker called it (whose exit then tripped glibc's arena assertion
// once all tests had passed).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcHeap = false;
#else
constexpr bool kGlibcHeap = true;
#endif
// See releaseFreedHeapWhenQuiet: from the first release on, small blocks freed are merged at
// once instead of waiting in fast bins.
void endFastBins() {
  if constexpr (!kGlibcHeap) return;
  static bool ended = false;
  if (std::exchange(ended, true)) return;
  mallopt(M_MXFAST, 0);
}
}  // namespace

void releaseFreedHeapWhenQuiet(HeapRelease what) {
  // Asked for once, taken with the next release that runs.
  static bool objectPages = false;
  objectPages = objectPages || what == HeapRelease::withObjectPages;
  // A later request restarts the wait: the burst it belongs to is not over yet.
  // Never destroyed: a timer still armed at exit would outlive the main context it is on.
  static Timer& pending = *new Timer;
  pending = Timer::once(kHeapReleaseQuiet, [] {
    endFastBins();
    releases.fetch_add(1, std::memory_order_relaxed);
    if (objectPages) objectPageReleases.fetch_add(1, std::memory_order_relaxed);
    runInWorker([pages = std::exchange(objectPages, false)] {
      // Libraries loaded since the last release (a feature's, on first use) leave their tables too.
      if (pages)
        releaseObjectPages();  // the tables' pages among them
      else
        releaseLoaderTables();
      if constexpr (kGlibcHeap) malloc_trim(0);
      releasesDone.fetch_add(1, std::memory_order_release);
      return 0;
    }).detach();
  });
}

void keepHeapThresholdsFixed() {
  if constexpr (!kGlibcHeap) return;
  constexpr int kThreshold = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kThreshold);
  mallopt(M_TRIM_THRESHOLD, kThreshold);
}

int heapReleasesForTesting() { return releases.load(std::memory_order_relaxed); }
int objectPageReleasesForTesting() { return objectPageReleases.load(std::memory_order_relaxed); }
int heapReleasesDoneForTesting() { return releasesDone.load(std::memory_order_acquire); }

}  // namespace platform
