#pragma once
// Colours of the code's ARGB constants in the "#RRGGBB" form CSS and Pango markup take.
#include <cstdint>
#include <cstdio>
#include <string>

namespace vantrel {

// The alpha byte is dropped.
inline std::string cssHex(std::uint32_t argb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(argb & 0xFFFFFFu));
  return buf;
}

}  // namespace vantrel
