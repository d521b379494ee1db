#include "platform/system/heap_release.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/async/async.h"

using namespace std::chrono_literals;

namespace {

// A burst's requests fold into one release, which waits for the quiet after the last of them.
TEST(HeapRelease, RunsOnceAQuietPeriodAfterTheLastRequest) {
  platform::ScopedFakeClock clock;
  const int before = platform::heapReleasesForTesting();
  platform::releaseFreedHeapWhenQuiet();
  clock.advance(platform::kHeapReleaseQuiet - 1ms);
  platform::releaseFreedHeapWhenQuiet();
  clock.advance(platform::kHeapReleaseQuiet - 1ms);
  EXPECT_EQ(platform::heapReleasesForTesting(), before);
  clock.advance(1ms);
  EXPECT_EQ(platform::heapReleasesForTesting(), before + 1);
  clock.advance(10 * platform::kHeapReleaseQuiet);
  EXPECT_EQ(platform::heapReleasesForTesting(), before + 1);
  // A later burst gets a release of its own.
  platform::releaseFreedHeapWhenQuiet();
  clock.advance(platform::kHeapReleaseQuiet);
  EXPECT_EQ(platform::heapReleasesForTesting(), before + 2);
}

// A burst that asked once for the object pages takes them with its one release, whatever its
// later requests ask; the next burst does not, unless it asks again.
TEST(HeapRelease, ObjectPagesGoWithTheReleaseOfTheBurstThatAskedOnly) {
  platform::ScopedFakeClock clock;
  const int releases = platform::heapReleasesForTesting();
  const int withPages = platform::objectPageReleasesForTesting();
  platform::releaseFreedHeapWhenQuiet(platform::HeapRelease::withObjectPages);
  clock.advance(platform::kHeapReleaseQuiet / 2);
  platform::releaseFreedHeapWhenQuiet();
  clock.advance(platform::kHeapReleaseQuiet);
  EXPECT_EQ(platform::heapReleasesForTesting(), releases + 1);
  EXPECT_EQ(platform::objectPageReleasesForTesting(), withPages + 1);
  platform::releaseFreedHeapWhenQuiet();
  clock.advance(platform::kHeapReleaseQuiet);
  EXPECT_EQ(platform::heapReleasesForTesting(), releases + 2);
  EXPECT_EQ(platform::objectPageReleasesForTesting(), withPages + 1);
  // Done on a worker: waited for, so that no later test runs beside the pages' release.
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while (platform::heapReleasesDoneForTesting() < platform::heapReleasesForTesting() &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(platform::heapReleasesDoneForTesting(), platform::heapReleasesForTesting());
}

}  // namespace
