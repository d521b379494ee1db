#pragma once
// "1 item", "3 items": an English count with its noun. Hungarian keeps the singular after a
// number ("3 elem"), so its texts need no such helper.
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

inline std::string englishCount(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace vantrel
