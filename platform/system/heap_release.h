#pragma once

#include <chrono>

namespace platform {

// Hands the heap's free pages back to the system once a burst of work is over. glibc keeps what
// a burst freed resident (start-up's parsing and decoding leave some 15 MB behind, much of it in
// the workers' arenas, which the main loop's later allocations never reuse), and trims only the
// top of the main heap by itself. Requests fold into one release, a quiet period after the last
// of them, done on a worker so the main loop never waits on the allocator's locks; the loaded
// libraries' relocation tables go with it (loader_tables.h). Main thread only.
//
// `withObjectPages` also takes the loaded objects' unwritten pages (object_pages.h) with the
// release it folds into: for the end of a burst that ran code once (a start-up reaching its
// first screen), not for one that will run again soon, which would only fault it back in.
//
// The first release also ends glibc's fast bins for the rest of the run. Start-up's many
// short-lived small blocks are quickest there, but in steady use each burst of small frees (the
// nodes of one socket frame's JSON) waited in them until the next request of 1 KiB or more,
// which then merged them all on its own time: each new message paid some 5% of its main-thread
// time for that. Merged as they are freed, after the tcache's few, they cost less in all.
enum class HeapRelease { heap, withObjectPages };
void releaseFreedHeapWhenQuiet(HeapRelease what = HeapRelease::heap);

// Fixes the heap's thresholds at glibc's defaults: a block of 128 KiB or more is mapped on its
// own and unmapped when freed, and a worker's arena gives back its free top once it passes
// 128 KiB. glibc otherwise raises both after each large block freed (to that block's size, and
// twice it), and the tops of the workers' arenas, which the release below never trims, stayed
// resident up to twice the largest block freed (some 2 MiB idle on home). Call once, early.
void keepHeapThresholdsFixed();

// How long after the last request the release runs.
inline constexpr std::chrono::milliseconds kHeapReleaseQuiet{3000};

// Releases started so far, for tests.
int heapReleasesForTesting();
// Those of them that take the object pages too, and the releases the worker has finished.
int objectPageReleasesForTesting();
int heapReleasesDoneForTesting();

}  // namespace platform
