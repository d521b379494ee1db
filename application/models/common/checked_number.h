#pragma once
// Numbers from outside input arrive as doubles; casting a double outside the target range (or NaN)
// to an integer is undefined, so every such cast goes through here.
#include <cmath>
#include <cstdint>
#include <optional>

namespace vantrel {

// `d` truncated towards zero when that fits an int64; none for NaN, infinities and larger values.
inline std::optional<std::int64_t> truncatedWhole(double d) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63, the first double past the range
  const double t = std::trunc(d);
  if (!std::isfinite(t) || t >= kLimit || t < -kLimit) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

}  // namespace vantrel
