#include "platform/system/heap_release.h"

#include <gtest/gtest.h>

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

}  // namespace
