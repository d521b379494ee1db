#pragma once

#include <cstdint>

namespace platform {

// Whole pages of the address space, as [begin, end).
struct PageRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

}  // namespace platform
