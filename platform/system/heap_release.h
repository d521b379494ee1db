#pragma once

#include <chrono>

namespace platform {

// Hands the heap's free pages back to the system once a burst of work is over. glibc keeps what
// a burst freed resident (start-up's parsing and decoding leave some 15 MB behind, much of it in
// the workers' arenas, which the main loop's later allocations never reuse), and trims only the
// top of the main heap by itself. Requests fold into one release, a quiet period after the last
// of them, done on a worker so the main loop never waits on the allocator's locks. Main thread
// only.
void releaseFreedHeapWhenQuiet();

// How long after the last request the release runs.
inline constexpr std::chrono::milliseconds kHeapReleaseQuiet{3000};

// Releases started so far, for tests.
int heapReleasesForTesting();

}  // namespace platform
