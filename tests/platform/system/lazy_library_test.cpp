/*
 * Checks LazyLibrary with zlib opened by eight threads at once, and with a library that cannot be
 * opened.
 */
#include "platform/system/lazy_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>
#include <vector>

namespace {

TEST(LazyLibrary, OpensOnFirstUseFromAnyThreadAndGivesTheLibrarysOwnFunctions) {
  platform::LazyLibrary zlib("libz.so.1");
  std::vector<std::thread> threads;
  // Sized up front so each thread writes only its own slot without a lock; a failed load leaves
  // nullptr there.
  std::vector<decltype(&zlibVersion)> seen(8, nullptr);
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      if (zlib.load()) seen[i] = zlib.function<decltype(zlibVersion)>("zlibVersion");
    });
  for (auto& t : threads) t.join();
  for (auto* fn : seen) {
    ASSERT_NE(fn, nullptr);
    // Compares the loaded library with the header compiled against, so the two zlib versions must
    // match exactly.
    EXPECT_STREQ(fn(), ZLIB_VERSION);
  }
  EXPECT_EQ(zlib.function<void()>("no_such_function_here"), nullptr);
}

TEST(LazyLibrary, AMissingLibraryLoadsNothingAndGivesNoFunction) {
  platform::LazyLibrary missing("libvantrel-not-installed.so.0");
  EXPECT_FALSE(missing.load());
  EXPECT_FALSE(missing.load());  // asked once, answered the same after
  EXPECT_EQ(missing.function<void()>("anything"), nullptr);
}

}  // namespace
