#pragma once

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace page_residency {

// The /proc/self/pagemap entry of the page at `address`. Read with pread: the file answers only
// reads of whole 8-byte entries, which a buffered stream does not make.
inline std::uint64_t entry(int pagemap, std::uintptr_t address) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::uint64_t e = 0;
  EXPECT_EQ(pread(pagemap, &e, sizeof e, static_cast<off_t>(address / page * sizeof e)), static_cast<ssize_t>(sizeof e));
  return e;
}

// Whether the page is in this process's memory, and whether it is its file's page (not a copy).
inline bool resident(int pagemap, std::uintptr_t address) { return (entry(pagemap, address) >> 63) & 1; }
inline bool filePage(int pagemap, std::uintptr_t address) { return (entry(pagemap, address) >> 61) & 1; }

}  // namespace page_residency
